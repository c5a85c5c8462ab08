#include "shell/texts/language_strings.h"

#include <filesystem>

#include "platform/runtime/program_files.h"

namespace vt {

std::string LanguageStrings::Locate(const std::string& asked) {
  if (!asked.empty()) return asked;
  // A FIFO or a directory of that name (anyone can leave one in /tmp) is no language file.
  std::error_code ec;
  if (std::filesystem::is_regular_file("VOXSTR.LNG", ec)) return "VOXSTR.LNG";
  return ProgramFiles::OfThisProcess().data + "/VOXSTR.LNG";
}

}  // namespace vt
