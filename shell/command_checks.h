#pragma once
// The shell's checks of what the user asked for, each ending in a clear message.
#include <CLI/CLI.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/run/shell.h"
#include "shell/texts/language_file_texts.h"
#include "shell/texts/language_strings.h"

namespace vt {

// Exit statuses of vantor.
constexpr int kExitOk = 0;           // every selected test produced its results
constexpr int kExitTestsFailed = 1;  // a test failed, was cancelled, a module is missing, or a --set was not used
constexpr int kExitUsage = 2;        // bad command line, profile, language file or result file

// Parses the command line; a status to exit with when the run must not go on (help or
// version: 0 after printing it; an argument error: kExitUsage after its message). A
// first word that is no subcommand is named with the nearest one.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv);

// The subcommand of `names` nearest to `word` (at most two letters changed, added, left
// out or swapped); "" when none is that near.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);

// A check of an option that takes a whole number from `low` to `high`.
CLI::Validator WholeNumberFrom(int low, int high);

// A check of a --set: NAME=VALUE, with a name.
CLI::Validator NameEqualsValue();
// The settings of --set options that passed NameEqualsValue, by name (a later one wins).
std::map<std::string, std::string> SettingsOf(const std::vector<std::string>& settings);

// At the end of the run: every --set that matched no field of any dialog shown in it,
// said as an error of the run's command line (in the language's texts).
std::vector<std::string> UnmatchedSettings(const SettingUse& use, const std::vector<std::string>& settings,
                                           const ShellTexts& texts);

// Whether `out` is a file the report must not replace: one of the result files it is
// made from (the same file once links are followed) or any other result file.
bool IsResultFileToKeep(const std::string& out, const std::vector<std::string>& inputs);

// Opens the language file; throws a message naming the file when it cannot.
void OpenLanguageFile(LanguageStrings& strings, const std::string& path);
void OpenLanguageFile(LanguageFileTexts& texts, const std::string& path);

// Loads a group's module from the program directory; "module X is not built" when
// its file is not there.
bool LoadBuiltModule(Shell& shell, const std::string& directory, const std::string& group, std::string* error);

}  // namespace vt
