// vantor: the host shell. Loads the test modules, drives their tests and reports.
#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/process_start.h"
#include "platform/runtime/program_files.h"
#include "shell/command_checks.h"
#include "shell/report/fleet.h"
#include "shell/report/fleet_report.h"
#include "shell/report/html_report.h"
#include "shell/report/result_compare.h"
#include "shell/results/atomic_file.h"
#include "shell/results/csv_export.h"
#include "shell/results/results_list.h"
#include "shell/results/saved_results.h"
#include "shell/run/module_catalog.h"
#include "shell/run/run_command.h"
#include "shell/run/shell.h"
#include "shell/run/shipped_profiles.h"
#include "shell/run/test_listing.h"
#include "shell/terminal/printable_text.h"
#include "shell/texts/language_file_texts.h"
#include "shell/texts/language_strings.h"
#include "vt_version.h"

using namespace vt;

namespace {

// `vantor list` (every module built when none is named) and `vantor info`.
int List(const std::vector<std::string>& words, const std::string& lang, bool info) {
  MachineProfile profile;
  rt::ProgramContext program(sizeof(ShellData), Machine::Create(profile));
  LanguageStrings strings;
  OpenLanguageFile(strings, LanguageStrings::Locate(lang));
  OptionPolicy policy({}, OptionPolicy::OnError::kCancel);
  Shell shell(program, policy, &strings, nullptr);
  const std::string dir = Machine::ProgramDirectory();
  TestListing listing(shell, strings, dir);
  int status = 0;
  for (const auto& word : words.empty() ? AvailableGroups(dir) : words) {
    std::string error;
    const std::string said = info ? listing.Info(word, &error) : listing.List(word, &error);
    if (!error.empty()) {
      std::cerr << "vantor: " << error << "\n";
      status = 1;
    }
    std::cout << PrintableText(said, 0, true);
  }
  return status;
}

int Results(const std::string& asked, const ShellTexts& texts) {
  const std::string dir = ResultsDirectory(asked);
  if (dir.empty()) throw std::runtime_error("no results directory: set HOME, XDG_DATA_HOME or --results");
  SkippedFiles skipped;
  const auto files = ListResults(dir, &skipped);
  for (const auto& [file, reason] : skipped)
    std::cerr << "vantor: " << texts.Say(text::kResultFileLeftOut, PrintableText(file).c_str(), reason.c_str()) << "\n";
  if (files.empty()) {
    std::cout << texts.Say(text::kNoSavedResults, dir.c_str()) << "\n";
    return 0;
  }
  std::cout << ResultsList(files, texts);
  return 0;
}

// Files of several hosts (or a chosen base host) compare host by host (shell/report/fleet.h);
// else file by file.
std::optional<std::vector<SavedResults>> FleetFiles(const std::vector<SavedResults>& files, const std::string& base) {
  if (base.empty() && !SeveralHosts(files)) return std::nullopt;
  std::string error;
  auto ordered = BaseFirst(files, base, &error);
  if (!ordered) throw std::runtime_error(error);
  return ordered;
}

int Compare(const std::vector<std::string>& paths, const std::string& base, const ShellTexts& texts) {
  const auto files = LoadComparedFiles(paths, texts);
  if (files.size() < 2) throw std::runtime_error("compare takes at least two result files");
  if (const auto fleet = FleetFiles(files, base)) {
    std::cout << FleetTable(CompareResults(*fleet), *fleet, HostNames(*fleet), texts);
    return 0;
  }
  std::cout << CompareTable(CompareResults(files), files, texts);
  return 0;
}

// `vantor export`: a result file's figures as CSV, on standard output or into `out`.
int Export(const std::string& path, const std::string& out, const ShellTexts& texts) {
  const std::string csv = ResultsCsv(LoadComparedFiles({path}, texts).front());
  if (out.empty() || out == "-") {
    std::cout << csv;
    return 0;
  }
  if (IsResultFileToKeep(out, {path})) throw std::runtime_error("the CSV is not written over the result file " + out);
  if (const std::string reason = AtomicFile::Write(out, csv); !reason.empty())
    throw std::runtime_error(out + ": " + reason);
  return 0;
}

int Report(const std::vector<std::string>& paths, const std::string& base, const std::string& out,
           const ShellTexts& texts) {
  const std::vector<std::string> inputs = ResultFilePaths(paths);
  const auto files = LoadComparedFiles(paths, texts);
  if (files.empty()) throw std::runtime_error("no result files in " + paths.front());
  if (IsResultFileToKeep(out, inputs)) throw std::runtime_error(texts.Say(text::kReportOverResults, out.c_str()));
  const auto fleet = FleetFiles(files, base);
  const std::string page = fleet ? FleetReport(CompareResults(*fleet), *fleet, HostNames(*fleet), texts)
                                 : HtmlReport(CompareResults(files), files, texts);
  if (const std::string reason = AtomicFile::Write(out, page); !reason.empty())
    throw std::runtime_error(out + ": " + reason);
  std::cout << texts.Say(text::kReportWritten, out.c_str()) << "\n";
  return 0;
}

// "0.1.0 (commit 58f9bdb5e1)" of VT_VERSION "0.1.0+58f9bdb5e1".
std::string VersionText() {
  const std::string version = VT_VERSION;
  const size_t plus = version.find('+');
  if (plus == std::string::npos) return "vantor " + version;
  return "vantor " + version.substr(0, plus) + " (commit " + version.substr(plus + 1) + ")";
}

}  // namespace

int main(int argc, char** argv) {
  rt::SettleProcessStart();
  CLI::App app{"vantor: runs the test modules of the suite on a virtual PC"};
  app.set_version_flag("--version", VersionText());
  app.require_subcommand(1);
  std::vector<std::string> list_groups;
  auto* list = app.add_subcommand("list", "List the modules and their tests");
  list->add_option("MODULE", list_groups, "Modules or tests to list (default: every module built)");
  auto* info = app.add_subcommand("info", "What a test measures, its unit, its duration and what the machine needs");
  info->add_option("TEST", list_groups, "Tests or modules (ALUSET007, ALUSET)")->required();
  RunOptions o;
  auto* run = app.add_subcommand("run", "Run tests: a module name runs its group; a test id runs one test");
  run->add_option("SELECTION", o.selection, "Modules (ALUSET) or tests (ALUSET007, \"KORVA ALUSET007\")");
  run->add_flag("--quick", o.quick, "Scale minimum times down (results are marked quick)");
  run->add_option("--json", o.json, "Write the results to this JSON file (-: standard output, the rest to standard error)");
  run->add_option("--machine", o.machine,
                  "Machine profile: a TOML file or the name of a shipped profile (vantor profiles); "
                  "default: the built-in machine");
  run->add_option("--set", o.settings, "Dialog value NAME=VALUE (label or field number); a field it gives is not asked")
      ->check(NameEqualsValue());
  auto* ask = run->add_flag("--ask", o.ask, "On a terminal, ask every dialog field, also those --set gives (as defaults)");
  run->add_flag("--batch", o.batch,
                "Ask nothing, also on a terminal: every dialog field keeps its default (or its --set value), "
                "error boxes cancel (unless --on-error says)")
      ->excludes(ask);
  run->add_option("--screens", o.screens, "Write a PNG of every complete test screen into this directory");
  run->add_option("--on-error", o.on_error, "Error boxes: ask (on a terminal), cancel, continue")
      ->check(CLI::IsMember({"ask", "cancel", "continue"}));
  run->add_option("--results", o.results, "Results directory (default: $XDG_DATA_HOME/vantor/results)");
  run->add_option("--runs", o.runs, "Run the selection this many times")->check(WholeNumberFrom(1, 1000));
  run->add_option("--host-name", o.host_name, "The host's name in the result file (default: its hostname)");
  auto* profiles = app.add_subcommand("profiles", "List the shipped machine profiles (names for --machine)");
  auto* results = app.add_subcommand("results", "List the saved result files");
  results->add_option("--results", o.results, "Results directory (default: $XDG_DATA_HOME/vantor/results)");
  std::vector<std::string> files;
  std::string base;
  auto* compare = app.add_subcommand("compare", "Compare result files side by side (ratios to the first); files of "
                                                "several hosts show one column per host");
  compare->add_option("FILE", files, "Result files, or folders of them (one per host)")->required()->expected(1, -1);
  auto* report = app.add_subcommand("report", "Write an HTML page comparing result files (of one or many hosts)");
  std::string html;
  report->add_option("FILE", files, "Result files, or folders of them (one per host)")->required()->expected(1, -1);
  report->add_option("--html", html, "The page to write")->required();
  auto* export_csv = app.add_subcommand("export", "Write a result file's figures as CSV");
  std::string export_file, csv_out;
  export_csv->add_option("FILE", export_file, "The result file")->required();
  export_csv->add_option("--out", csv_out, "The CSV file to write (default: standard output)");
  for (auto* sub : {compare, report})
    sub->add_option("--base", base, "The host the ratios are taken to (default: the first file's)");
  for (auto* sub : {list, info, run, results, compare, report, profiles, export_csv})
    sub->add_option("--lang", o.lang, "Language file (default: VOXSTR.LNG)");
  if (const auto status = ParseCommandLine(app, argc, argv)) return *status;
  try {
    if (*list || *info) return List(list_groups, o.lang, bool(*info));
    if (*results || *compare || *report || *profiles || *export_csv) {
      LanguageFileTexts strings;
      OpenLanguageFile(strings, LanguageStrings::Locate(o.lang));
      const ShellTexts texts(&strings);
      if (*results) return Results(o.results, texts);
      if (*profiles) {
        std::cout << ProfilesTable(ShippedProfiles(ProgramFiles::OfThisProcess().profiles()), texts);
        return 0;
      }
      if (*compare) return Compare(files, base, texts);
      if (*export_csv) return Export(export_file, csv_out, texts);
      return Report(files, base, html, texts);
    }
    return RunCommand(o);
  } catch (const std::exception& e) {
    std::cerr << "vantor: " << PrintableText(e.what(), 0, true) << "\n";
    return kExitUsage;
  }
}
