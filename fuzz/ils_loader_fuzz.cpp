// The language loader on arbitrary files: Init with and without the checksum, then
// every module, every string (read to its NUL), each used as a format, and the locale
// functions over the loaded country record. Every object must give back all it took.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz/max_len.h"
#include "platform/runtime/format.h"
#include "platform/runtime/program.h"
#include "strings/ilsmin.h"
#include "strings/lng_format.h"
#include "strings/locale.h"
#include "strings/string_object.h"

namespace {

struct FuzzData {
  vt::IlsGlobals ils;
};

std::unique_ptr<vt::rt::ProgramContext> g_program;
int g_file = -1;
std::string g_path;

void Exercise(vt::StringObject& vantor) {
  vt::MachineMemory& mem = vt::Machine::Current().memory();
  vt::IlsGlobals& ils = vt::Ils();
  vt::StringObject tests;
  ils.ilsVantorP = vantor.far();
  ils.ilsTestsP = tests.far();
  const int modules = std::min<int>(vantor->Header.NumModules, 40);
  for (int m = 0; m < modules; ++m) {
    const uint16_t count = m == 0 ? vantor->NumStrings : uint16_t(tests->LoadModule(vantor.far(), int16_t(m)) ? tests->NumStrings : 0);
    for (uint32_t k = 0; k <= std::min<uint32_t>(count, 300u); ++k) {
      const vt::FarPtr p = vt::GetStringAuto(vt::StringId(uint16_t(m), uint16_t(k)));
      if (p.IsNull()) continue;
      const char* text = mem.CString(p);
      char out[128];
      vt::rt::FormatOrPlain(out, sizeof out, text, "name", int16_t(1), int16_t(3));
      vt::rt::FormatOrPlain(out, sizeof out, text);
    }
  }
  char out[32];
  vt::FormatDecSep(out, sizeof out, "12%s50");
  for (int c : {-1, int('a'), 0x84, 0xFF}) vt::toupper(int16_t(c));
  ils.ilsVantorP = {};
  ils.ilsTestsP = {};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  vt::fuzz::DefaultMaxLen(argc, argv, vt::kMaxLanguageFileBytes);
  vt::MachineProfile profile;
  profile.virtual_clock = true;
  g_program = std::make_unique<vt::rt::ProgramContext>(sizeof(FuzzData), vt::Machine::Create(profile));
  g_file = memfd_create("VOXSTR.LNG", 0);
  g_path = "/proc/self/fd/" + std::to_string(g_file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (ftruncate(g_file, 0) != 0 || pwrite(g_file, data, size, 0) != ssize_t(size)) return 0;
  const uint16_t free_before = vt::Machine::Current().mcb().LargestFree();
  for (int16_t check : {1, 0}) {
    vt::StringObject vantor;
    if (vantor->Init(check, g_path.c_str())) Exercise(vantor);
  }
  if (vt::Machine::Current().mcb().LargestFree() != free_before) __builtin_trap();  // a block was kept
  return 0;
}
