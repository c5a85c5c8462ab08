#include "strings/standalone_listing.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/runtime/format.h"
#include "platform/screen/code_page_437.h"
#include "strings/string_object.h"

namespace vt {
namespace {

const char* Text(FarPtr p) { return p.IsNull() ? "" : Machine::Current().memory().CString(p); }

// A language string used as a format with no arguments: anything that would need one
// is printed as it stands. Texts go to the host's terminal in UTF-8.
void PrintAsFormat(const char* fmt) {
  std::vector<char> out(std::strlen(fmt) + 1);
  rt::FormatOrPlain(out.data(), out.size(), fmt);
  std::fputs(Cp437ToUtf8(out.data()).c_str(), stdout);
}

}  // namespace

int ListModuleTests(int16_t module, std::span<const uint32_t> names, const char* file_name) {
  StringObject vantor;
  if (!vantor.valid() || !vantor->Init(0, file_name)) {
    std::fputs("Error initializing international support.\n", stderr);
    return 1;
  }
  StringObject tests;
  if (!tests.valid() || !tests->LoadModule(vantor.far(), module)) return 2;

  auto lookup = [&](uint32_t id) {
    return Text(StringModule(id) == 0 ? vantor->GetString(id) : tests->GetString(id));
  };
  PrintAsFormat(lookup(StringId(0, 1)));
  std::printf("%s\n", Cp437ToUtf8(lookup(StringId(uint16_t(module), 2))).c_str());
  PrintAsFormat(lookup(StringId(0, 2)));
  for (uint32_t id : names) std::printf("      %s\n", Cp437ToUtf8(lookup(id)).c_str());
  std::printf("\n\n");
  PrintAsFormat(lookup(StringId(0, 3)));
  std::fflush(stdout);
  return 15;
}

}  // namespace vt
