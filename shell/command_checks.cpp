#include "shell/command_checks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "shell/results/saved_results.h"

namespace vt {

std::string NearestName(const std::string& word, const std::vector<std::string>& names) {
  // Optimal string alignment distance: edits, with two neighbours swapped as one.
  auto distance = [](const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
      for (size_t j = 1; j <= b.size(); ++j) {
        d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
        if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    return d[a.size()][b.size()];
  };
  std::string lower;
  for (char c : word.substr(0, 64)) lower += char(std::tolower(uint8_t(c)));
  std::string nearest;
  size_t best = 3;
  for (const auto& name : names)
    if (const size_t d = distance(lower, name); d < best) best = d, nearest = name;
  return nearest;
}

CLI::Validator WholeNumberFrom(int low, int high) {
  const std::string range = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        const bool digits = !text.empty() && text.size() <= 9 &&
                            std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(uint8_t(c)); });
        if (digits && std::stoi(text) >= low && std::stoi(text) <= high) return "";
        return "takes " + range + ", not \"" + text + "\"";
      },
      range);
}

CLI::Validator NameEqualsValue() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        const size_t eq = text.find('=');
        return eq == std::string::npos || eq == 0 ? "takes NAME=VALUE, not \"" + text + "\"" : "";
      },
      "NAME=VALUE");
}

std::map<std::string, std::string> SettingsOf(const std::vector<std::string>& settings) {
  std::map<std::string, std::string> by_name;
  for (const auto& s : settings) {
    const size_t eq = s.find('=');
    by_name[s.substr(0, eq)] = s.substr(eq + 1);
  }
  return by_name;
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) names.push_back(sub->get_name());
  std::string listed;
  for (const auto& n : names) listed += (listed.empty() ? "" : ", ") + n;
  const std::string first = argc > 1 ? argv[1] : "";
  if (first.empty() || (first[0] != '-' && std::find(names.begin(), names.end(), first) == names.end())) {
    const std::string nearest = first.empty() ? "" : NearestName(first, names);
    std::cerr << "vantor: " << (first.empty() ? std::string("a subcommand is required")
                                              : "no subcommand \"" + first + "\"" +
                                                    (nearest.empty() ? "" : "; did you mean " + nearest + "?"))
              << " (subcommands: " << listed << "; vantor --help)\n";
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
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

void OpenLanguageFile(LanguageFileTexts& texts, const std::string& path) {
  std::string error;
  if (!texts.Open(path, &error)) throw std::runtime_error("cannot load the language file " + path + ": " + error);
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
