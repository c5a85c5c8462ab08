/*
 * Turns what the user asked for into an exit status, messages, a yes or no, an exception or an
 * error text, and leaves it to the caller how the run ends. The functions share no state and can
 * be called alone.
 */
#include "shell/command_checks.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "shell/saved_results.h"

namespace vt {

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    // CLI11 throws for help and version too; exit prints their text and returns 0, while its own
    // codes for real errors are all folded into kExitUsage.
    const int status = app.exit(e);
    return status == 0 ? kExitOk : kExitUsage;
  }
}

std::vector<std::string> UnmatchedSettings(const SettingUse& use, const std::vector<std::string>& settings,
                                           const ShellTexts& texts) {
  std::vector<std::string> said;
  for (const auto& name : use.Unmatched(true)) {
    std::string given = name;
    // Quotes the setting as typed, value included; of X=1 and X=2 the last is quoted.
    for (const auto& s : settings)
      if (s.rfind(name + "=", 0) == 0) given = s;
    said.push_back(use.Labels().empty() ? texts.Say(text::kSettingWithoutDialog, given.c_str())
                                        : texts.Say(text::kSettingMatchesNoField, given.c_str(), use.Labels().c_str()));
  }
  return said;
}

bool IsResultFileToKeep(const std::string& out, const std::vector<std::string>& inputs) {
  struct stat target {};
  if (stat(out.c_str(), &target) != 0) return false;
  for (const auto& in : inputs) {
    struct stat input {};
    // Device and inode together identify a file, so a link or another spelling of the path matches
    // too.
    if (stat(in.c_str(), &input) == 0 && input.st_dev == target.st_dev && input.st_ino == target.st_ino) return true;
  }
  return HoldsResultFile(out);
}

void OpenLanguageFile(LanguageStrings& strings, const std::string& path) {
  if (!strings.Open(path)) throw std::runtime_error("cannot load the language file " + path);
}

bool LoadBuiltModule(Shell& shell, const std::string& directory, const std::string& group, std::string* error) {
  const std::string path = LoadedModule::PathFor(directory, group);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    *error = "module " + group + " is not built";
    return false;
  }
  return shell.LoadModule(path, error);
}

}  // namespace vt
