// vantor: the host shell. Loads the test modules, drives their tests and reports.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>
#include <set>

#include "platform/dos/drive_map.h"
#include "shell/atomic_file.h"
#include "shell/build_facts.h"
#include "shell/command_checks.h"
#include "shell/console_view.h"
#include "shell/csv_export.h"
#include "shell/fleet.h"
#include "shell/fleet_report.h"
#include "shell/host_facts.h"
#include "shell/html_report.h"
#include "shell/language_strings.h"
#include "shell/live_text_screen.h"
#include "shell/module_catalog.h"
#include "shell/printable_text.h"
#include "shell/result_compare.h"
#include "shell/result_file_check.h"
#include "shell/result_writer.h"
#include "shell/results_list.h"
#include "shell/results_table.h"
#include "shell/run_guard.h"
#include "shell/run_progress.h"
#include "shell/run_record.h"
#include "shell/saved_results.h"
#include "shell/screen_files.h"
#include "shell/shell.h"
#include "shell/shipped_profiles.h"
#include "shell/text_columns.h"
#include "shell/test_listing.h"
#include "vt_version.h"
#include "platform/runtime/program_files.h"
#include "platform/runtime/process_start.h"

using namespace vt;

namespace {

// Ctrl-C cancels the running test through its cancel sequence. The live lines leave
// the screen while the user is asked.
class InterruptiblePolicy : public ShellPolicy {
 public:
  InterruptiblePolicy(ShellPolicy& inner, const RunGuard& guard, ConsoleView& view)
      : inner_(inner), guard_(guard), view_(view) {}
  std::optional<std::vector<std::string>> EditDialog(const DialogRequest& r) override {
    view_.Suspend();
    return inner_.EditDialog(r);
  }
  bool CancelOnError(const std::string& t) override {
    view_.Suspend();
    return inner_.CancelOnError(t);
  }
  bool CancelBeforeRequest(int) override { return guard_.CancelRequested(); }
  bool interactive() const override { return inner_.interactive(); }

 private:
  ShellPolicy& inner_;
  const RunGuard& guard_;
  ConsoleView& view_;
};

struct Options {
  std::vector<std::string> selection;
  bool quick = false;
  std::string json;
  std::string machine;
  std::vector<std::string> settings;
  std::string on_error = "ask";
  bool ask = false;  // ask every dialog field on a terminal, also those --set gives
  bool batch = false;  // ask nothing, also on a terminal: every field its default
  std::string lang;
  std::string screens;
  std::string results;  // results directory (default: under XDG_DATA_HOME)
  std::string host_name;  // the host's name in the result file (default: its hostname)
  int runs = 1;
};

// `asked` is a profile file or the name of a shipped profile (a file of that name wins).
std::unique_ptr<Machine> MakeMachine(const std::string& asked, MachineProfile* profile) {
  std::string error;
  if (!asked.empty()) {
    const auto path = ProfilePath(asked, ProgramFiles::OfThisProcess().profiles(), &error);
    if (!path) throw std::runtime_error(error);
    auto loaded = LoadMachineProfile(*path, &error);
    if (!loaded) throw std::runtime_error(error);
    *profile = *loaded;
  }
  return Machine::Create(*profile);
}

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

// The run's result files, kept up to date after every test: the --json file, and the
// run's own file in the results directory, made when the first test is over, so that a
// run ended before (even by SIGKILL) leaves none.
struct RunFiles {
  ResultWriter* writer = nullptr;
  RunRecord* record = nullptr;
  std::string results_dir, profile, own;
};
RunFiles g_run_files;

// Writes the results so far to every result file of the run (the run guard's keeper
// when a signal ends the shell); the first failure, if any.
WriteFailure SaveResultsSoFar(bool last) {
  RunFiles& f = g_run_files;
  if (!f.writer || !f.record || f.record->tests().empty()) return {};
  if (f.own.empty()) {
    if (const std::string reason = CreateResultFile(f.results_dir, f.profile, f.record->Json(), &f.own); !reason.empty())
      return {f.results_dir + "/", reason};
    f.writer->Add(f.own);
  }
  return f.writer->Save(f.record->Json(), last);
}

std::vector<std::pair<char, std::string>> DriveDirectories(Machine& m, const MachineProfile& p) {
  std::vector<std::pair<char, std::string>> drives;
  for (const auto& d : p.drives)
    if (auto dir = m.drives().Directory(d.letter)) drives.emplace_back(d.letter, *dir);
  return drives;
}

// The line above the results table when a build that is not a release build measured.
std::string BuildWarning(const ShellTexts& texts) {
  const std::string build = ThisBuild().Label();
  return build.empty() ? "" : texts.Say(text::kNotAReleaseBuild, build.c_str()) + "\n";
}

// `--json -`: the result file goes to standard output, written once when the run ends
// (or a signal ends it), and everything else the run says goes to standard error.
class DocumentOnStandardOutput {
 public:
  void Take() {
    fd_ = dup(STDOUT_FILENO);
    if (fd_ < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) throw std::runtime_error("cannot take standard output");
  }
  bool taken() const { return fd_ >= 0; }
  // The whole text, once; false when it could not be written.
  bool Write(const std::string& text) {
    if (fd_ < 0) return true;
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = write(fd_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += size_t(n);
    }
    close(fd_);
    fd_ = -1;
    return true;
  }

 private:
  int fd_ = -1;
};

// One planned test: which run, which group and its id.
struct PlannedTest {
  int run;
  std::string group;
  std::string id;
  uint32_t min_ticks;
};

// A --host-name goes into result files and the tables that show them: one line of
// plain text, of a length a column can show.
constexpr size_t kMaxHostName = 64;
void CheckHostName(const std::string& name) {
  if (NeedsEscaping(name))
    throw std::runtime_error("--host-name " + PrintableText(name) + ": control characters or bytes that are no UTF-8");
  if (Utf8Length(name) > kMaxHostName)
    throw std::runtime_error("--host-name: " + std::to_string(Utf8Length(name)) + " characters, more than " +
                             std::to_string(kMaxHostName));
}

int Run(const Options& o) {
  CheckHostName(o.host_name);
  DocumentOnStandardOutput document;
  if (o.json == "-") {
    std::fflush(stdout);
    document.Take();
  }
  RunGuard guard;
  MachineProfile profile;
  rt::ProgramContext program(sizeof(ShellData), MakeMachine(o.machine, &profile));
  // Injected faults are for the programs under test: the shell's own calls neither count nor fail.
  program.machine().faults().ExemptProgram(program.code_segment());
  if (o.quick) program.machine().set_quick_factor(kQuickFactor);
  if (profile.virtual_clock && !profile.period_clock) program.machine().SetVirtualClockStep(profile.clock_step_us);
  std::map<std::string, std::string> settings;
  for (const auto& s : o.settings) {
    const size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) throw std::runtime_error("--set takes NAME=VALUE, not \"" + s + "\"");
    settings[s.substr(0, eq)] = s.substr(eq + 1);
  }
  // A batch run asks nothing: every dialog field keeps its default, error boxes cancel.
  const bool terminal = isatty(0) && isatty(1) && !o.batch;
  const bool ask = o.on_error == "ask" && terminal;
  LanguageStrings strings;
  OpenLanguageFile(strings, LanguageStrings::Locate(o.lang));
  const ShellTexts texts(&strings);
  std::optional<ScreenFiles> screens;
  if (!o.screens.empty()) {
    std::string directory;
    if (const std::string reason = ScreenFiles::Prepare(o.screens, &directory); !reason.empty())
      throw std::runtime_error(texts.Say(text::kCannotWriteScreens, o.screens.c_str(), reason.c_str()));
    screens.emplace(directory);
    program.machine().video().SetScreenSink(screens->Sink());
  }
  OptionPolicy options(settings, o.on_error == "continue" ? OptionPolicy::OnError::kContinue
                                                          : OptionPolicy::OnError::kCancel);
  TerminalPolicy interactive(settings, ask, o.on_error != "continue");
  interactive.set_texts(&texts);
  interactive.set_ask_given(o.ask);
  interactive.set_cancel_check([&guard] { return guard.CancelRequested(); });
  ConsoleView view(isatty(1), texts);
  InterruptiblePolicy policy(terminal ? static_cast<ShellPolicy&>(interactive) : options, guard, view);
  LiveTextScreen screen(program.machine(), view, isatty(1));
  Shell shell(program, policy, &strings, &screen);

  const std::string dir = Machine::ProgramDirectory();
  std::vector<Selection> picks;
  for (const auto& word : o.selection) {
    Selection s;
    if (!ParseSelection(word, &s)) throw std::runtime_error("not a module or test: \"" + word + "\"");
    picks.push_back(s);
  }
  if (picks.empty())
    for (const auto& g : AvailableGroups(dir)) picks.push_back({g, ""});

  // The plan: each group's tests as its module lists them, for every run.
  bool all_ok = true;
  std::vector<std::string> not_built;
  std::vector<PlannedTest> plan;
  for (size_t i = 0; i < picks.size();) {
    const std::string group = picks[i].group;
    std::string error;
    if (!LoadBuiltModule(shell, dir, group, &error)) {
      std::cerr << "vantor: " << error << "\n";
      all_ok = false;
      not_built.push_back(group);
      while (i < picks.size() && picks[i].group == group) ++i;
      continue;
    }
    const auto catalog = shell.module()->Catalog();
    // A test selected twice (ALUSET007 ALUSET007, or ALUSET and ALUSET007) runs once in
    // each run: --runs repeats the selection.
    auto add = [&](const CatalogEntry& entry) {
      for (const auto& t : plan)
        if (t.group == group && t.id == entry.id) return;
      plan.push_back({1, group, entry.id, entry.min_ticks});
    };
    for (; i < picks.size() && picks[i].group == group; ++i) {
      if (!picks[i].test_id.empty()) {
        // A test is named by its id or by the label of its row (MEMTIF001 for MEMTIF's
        // KORVA MEMTIM001).
        const CatalogEntry* entry = FindEntry(catalog, picks[i].test_id);
        if (!entry || !entry->is_test) {
          const auto labelled = std::find_if(catalog.begin(), catalog.end(), [&](const auto& e) {
            return e.is_test && ItemLabel(group, e.id) == ShortId(picks[i].test_id);
          });
          entry = labelled == catalog.end() ? nullptr : &*labelled;
        }
        // A test id its module does not have is a bad command line: nothing runs.
        if (!entry) {
          shell.UnloadModule();
          throw std::runtime_error(UnknownTestText(catalog, picks[i].test_id, group, texts));
        }
        add(*entry);
        continue;
      }
      for (const auto& entry : catalog)
        if (entry.is_test) add(entry);
    }
    shell.UnloadModule();
  }
  const size_t per_run = plan.size();
  for (int run = 2; run <= o.runs; ++run)
    for (size_t i = 0; i < per_run; ++i) plan.push_back({run, plan[i].group, plan[i].id, plan[i].min_ticks});

  // The result files: the one asked for, and that a new file can be made in the results
  // directory, are checked before the first test; both are written from the first test on.
  const std::string results_dir = ResultsDirectory(o.results);
  if (results_dir.empty()) throw std::runtime_error("no results directory: set HOME, XDG_DATA_HOME or --results");
  std::vector<std::string> asked;
  if (!o.json.empty() && !document.taken()) asked.push_back(o.json);
  if (const WriteFailure f = ResultWriter(asked).Prepare(results_dir, o.results.empty())) {
    std::cerr << "vantor: " << texts.Say(text::kCannotWriteResults, f.path.c_str(), f.reason.c_str()) << "\n";
    return kExitUsage;
  }
  const std::string mode = o.quick ? "quick" : "full";
  const std::string version = VT_VERSION;
  const size_t plus = version.find('+');
  nlohmann::json metadata{{"format_version", kResultFormatVersion},
                          {"profile", profile.name},
                          {"profile_toml", profile.ToToml()},
                          {"mode", mode},
                          {"versions", {{"vantor", version}}},
                          {"build", ThisBuild().ToJson()},
                          {"version", version.substr(0, plus)},
                          {"commit", plus == std::string::npos ? "" : version.substr(plus + 1)},
                          {"host", [&] {
                             HostFacts host = ReadHostFacts(DriveDirectories(program.machine(), profile));
                             if (!o.host_name.empty()) host.name = o.host_name;
                             return host.ToJson();
                           }()}};
  for (const auto& t : plan) metadata["versions"][t.group] = version;
  RunRecord record(metadata, o.runs, texts);
  ResultWriter writer(asked);
  g_run_files = {&writer, &record, results_dir, profile.name, ""};
  // A signal that ends the shell: the table and the file of the tests that had finished;
  // the summary names the tests that had not.
  const auto keeper = guard.KeepResultsWith([&] {
    std::vector<std::string> unfinished;
    for (const auto& t : plan) {
      const bool finished = std::any_of(record.tests().begin(), record.tests().end(), [&](const TestRun& r) {
        return r.outcome.id == t.id && r.run == t.run && r.group == t.group;
      });
      const std::string label = ItemLabel(t.group, t.id);
      if (!finished && std::find(unfinished.begin(), unfinished.end(), label) == unfinished.end())
        unfinished.push_back(label);
    }
    unfinished.insert(unfinished.end(), not_built.begin(), not_built.end());
    std::fputs(("\n" + BuildWarning(texts) + ResultsTable(record, o.runs, texts, unfinished)).c_str(), stdout);
    std::fflush(stdout);
    SaveResultsSoFar(true);
    if (!record.tests().empty()) document.Write(record.Json());
  });
  // The last save ends the keeper's work: a signal after it has no file to write.
  auto save = [&](bool last) {
    std::lock_guard lock(guard.mutex());
    const WriteFailure f = SaveResultsSoFar(last);
    if (f || last) g_run_files = {};
    if (f) throw std::runtime_error(texts.Say(text::kCannotWriteResults, f.path.c_str(), f.reason.c_str()));
  };
  SkippedFiles skipped;
  std::set<std::string> planned_ids;
  std::vector<PlannedTime> planned_times;
  for (const auto& t : plan) {
    planned_ids.insert(t.id);
    planned_times.push_back({t.id, t.min_ticks});
  }
  const auto earlier =
      EarlierDurations({results_dir, profile.name, profile.ToToml(), mode, ""}, planned_ids, &skipped);
  for (const auto& [file, reason] : skipped)
    std::cerr << "vantor: " << texts.Say(text::kResultFileLeftOut, PrintableText(file).c_str(), reason.c_str()) << "\n";
  const uint32_t quick_factor = o.quick ? kQuickFactor : 1;
  if (!plan.empty())
    view.Line(ExpectedDurationText(planned_times, earlier, quick_factor, !profile.virtual_clock,
                                   profile.clock_step_us, texts));
  RunProgress progress(texts, ExpectedSeconds(planned_times, earlier, quick_factor, !profile.virtual_clock));
  view.SetProgress([&] { return progress.Line(); });

  for (size_t i = 0; i < plan.size();) {
    const PlannedTest& first = plan[i];
    if (o.runs > 1 && (i == 0 || plan[i - 1].run != first.run))
      view.Line(texts.Say(text::kRunOfRuns, int16_t(first.run), int16_t(o.runs)));
    if (first.run > 1 && (i == 0 || plan[i - 1].run != first.run)) shell.results() = ResultStore();
    std::string error;
    if (!LoadBuiltModule(shell, dir, first.group, &error)) {
      std::cerr << "vantor: " << error << "\n";
      all_ok = false;
      for (const std::string group = first.group; i < plan.size() && plan[i].group == group;) ++i;
      continue;
    }
    view.Line(first.group);
    const auto catalog = shell.module()->Catalog();
    for (; i < plan.size() && plan[i].group == first.group && plan[i].run == first.run; ++i) {
      const std::string& id = plan[i].id;
      std::string name;
      for (const auto& entry : catalog)
        if (entry.id == id) name = strings.Text(entry.name_string);
      progress.StartTest(i);
      const std::string step = texts.Say(text::kTestOfTests, int16_t(i + 1), int16_t(plan.size()));
      view.Line(" " + step + ": " + id + "  " + PrintableText(name));
      TestRun done;
      done.run = plan[i].run;
      done.group = first.group;
      done.start = RunRecord::Now();
      guard.StartTest();
      shell.RunTest(id);
      screen.TestEnded();
      done.seconds = progress.TestSeconds();
      done.outcome = shell.results().outcomes().back();
      // A screen that could not be written is the test's error.
      for (const auto& failure : screens ? screens->TakeFailures() : std::vector<std::string>{}) {
        const std::string said = texts.Say(text::kCannotWriteScreen, failure.c_str());
        std::cerr << "vantor: " << said << "\n";
        done.outcome.had_error = true;
        done.outcome.errors.push_back(said);
      }
      for (const auto& item : shell.results().items())
        if (item.test == id) done.items.push_back(item);
      all_ok &= done.outcome.Acceptable();
      {
        std::lock_guard lock(guard.mutex());
        record.Add(done);
      }
      save(false);
      if (!isatty(1))
        view.Line(" " + texts.Say(text::kTestDone, id.c_str(), RunProgress::Clock(done.seconds).c_str()));
    }
    shell.EndGroup();
    shell.UnloadModule();
  }
  view.SetProgress(nullptr);
  // A --set is for any dialog of the run (Drive for one test, Disk for another): one
  // that no dialog used is an error of the run's command line, told once its last
  // test is over.
  const auto unmatched = UnmatchedSettings(terminal ? interactive.use() : options.use(), o.settings, texts);
  {
    std::lock_guard lock(guard.mutex());
    for (const auto& error : unmatched) {
      std::cerr << "vantor: " << error << "\n";
      record.AddCommandLineError(error);
      all_ok = false;
    }
    record.Finish(true);
  }
  std::fflush(stdout);  // the lines so far come before a result written to the output itself
  save(true);

  std::cout << "\n" << BuildWarning(texts) << ResultsTable(record, o.runs, texts, not_built);
  for (const auto& error : unmatched) std::cout << texts.Say(text::kCommandLineError, error.c_str()) << "\n";
  if (!record.tests().empty())
    for (const auto& p : writer.paths()) std::cout << texts.Say(text::kResultsWritten, p.c_str()) << "\n";
  std::cout.flush();
  std::fflush(stdout);
  if (!record.tests().empty()) {
    std::lock_guard lock(guard.mutex());
    if (!document.Write(record.Json())) {
      std::cerr << "vantor: " << texts.Say(text::kCannotWriteResults, "-", std::strerror(errno)) << "\n";
      return kExitUsage;
    }
  }
  return all_ok ? kExitOk : kExitTestsFailed;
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

// Files of several hosts (or a chosen base host) compare host by host (shell/fleet.h);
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
  Options o;
  auto* run = app.add_subcommand("run", "Run tests: a module name runs its group; a test id runs one test");
  run->add_option("SELECTION", o.selection, "Modules (ALUSET) or tests (ALUSET007, \"KORVA ALUSET007\")");
  run->add_flag("--quick", o.quick, "Scale minimum times down (results are marked quick)");
  run->add_option("--json", o.json, "Write the results to this JSON file (-: standard output, the rest to standard error)");
  run->add_option("--machine", o.machine,
                  "Machine profile: a TOML file or the name of a shipped profile (vantor profiles); "
                  "default: the built-in machine");
  run->add_option("--set", o.settings, "Dialog value NAME=VALUE (label or field number); a field it gives is not asked");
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
      // The language strings live in machine memory.
      rt::ProgramContext program(sizeof(ShellData), Machine::Create(MachineProfile{}));
      LanguageStrings strings;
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
    return Run(o);
  } catch (const std::exception& e) {
    std::cerr << "vantor: " << PrintableText(e.what(), 0, true) << "\n";
    return kExitUsage;
  }
}
