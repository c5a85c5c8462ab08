#include "shell/run/dialog_keys.h"

#include "platform/screen/code_page_437.h"

namespace vt {
namespace {

// The labels of the modules' dialog fields (disk throughput 8, disk access 7).
constexpr struct {
  int16_t module;
  uint16_t string;
  const char* key;
} kFieldKeys[] = {
    {8, 151, "drive"}, {8, 152, "repetitions"}, {7, 11, "disk"}, {7, 12, "repetitions"}, {7, 13, "drive"},
};

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  const size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

}  // namespace

std::string DialogFieldKey(ShellStrings* strings, int16_t module, const std::string& label) {
  if (!strings) return "";
  const std::string shown = Trimmed(Cp437ToUtf8(label));
  for (const auto& f : kFieldKeys)
    if (f.module == module && !shown.empty() && Trimmed(strings->Text(uint32_t(f.module) << 16 | f.string)) == shown)
      return f.key;
  return "";
}

}  // namespace vt
