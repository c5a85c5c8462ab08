#include "shell/command_checks.h"

#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace vt {

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? kExitOk : kExitUsage;
  }
}

bool RefuseUnmatchedSettings(const SettingUse& use, const std::vector<std::string>& settings,
                             std::set<std::string>* reported, TestOutcome* outcome) {
  bool said = false;
  for (const auto& name : use.Unmatched(true)) {
    if (!reported->insert(name).second) continue;
    std::string given = name;
    for (const auto& s : settings)
      if (s.rfind(name + "=", 0) == 0) given = s;
    const std::string text = use.Labels().empty()
                                 ? "--set " + given + " matches no field: the run showed no dialog"
                                 : "--set " + given + " matches no field of the dialogs shown (" + use.Labels() + ")";
    std::cerr << "vantor: " << text << "\n";
    if (outcome) outcome->faults.push_back(text);
    said = true;
  }
  return said;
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
