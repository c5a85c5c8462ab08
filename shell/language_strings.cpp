#include "shell/language_strings.h"

#include <filesystem>

#include "platform/runtime/program_files.h"

namespace vt {

std::string LanguageStrings::Locate(const std::string& asked) {
  if (!asked.empty()) return asked;
  if (std::filesystem::exists("VOXSTR.LNG")) return "VOXSTR.LNG";
  return ProgramFiles::OfThisProcess().data + "/VOXSTR.LNG";
}

}  // namespace vt
