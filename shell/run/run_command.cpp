#include "shell/run/run_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <set>

#include "platform/dos/drive_map.h"
#include "platform/runtime/program_files.h"
#include "shell/command_checks.h"
#include "shell/report/results_table.h"
#include "shell/report/text_columns.h"
#include "shell/results/build_facts.h"
#include "shell/results/host_facts.h"
#include "shell/results/result_writer.h"
#include "shell/results/run_record.h"
#include "shell/results/saved_results.h"
#include "shell/run/run_guard.h"
#include "shell/run/run_plan.h"
#include "shell/run/run_progress.h"
#include "shell/run/screen_files.h"
#include "shell/run/shell.h"
#include "shell/run/shipped_profiles.h"
#include "shell/terminal/console_view.h"
#include "shell/terminal/live_text_screen.h"
#include "shell/terminal/printable_text.h"
#include "shell/texts/language_strings.h"
#include "vt_version.h"

namespace vt {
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
    if (const std::string reason = CreateResultFile(f.results_dir, f.profile, f.record->Json(), &f.own);
        !reason.empty())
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

// The labels of the planned tests no finished test stands for, then the groups that
// were not built: the tests a run ended by a signal did not run.
std::vector<std::string> Unfinished(const RunPlan& plan, const RunRecord& record) {
  std::vector<std::string> unfinished;
  for (const auto& t : plan.tests) {
    const bool finished = std::any_of(record.tests().begin(), record.tests().end(), [&](const TestRun& r) {
      return r.outcome.id == t.id && r.run == t.run && r.group == t.group;
    });
    const std::string label = ItemLabel(t.group, t.id);
    if (!finished && std::find(unfinished.begin(), unfinished.end(), label) == unfinished.end())
      unfinished.push_back(label);
  }
  unfinished.insert(unfinished.end(), plan.not_built.begin(), plan.not_built.end());
  return unfinished;
}

// The run's machine, set up before the shell's first call (making the language file's
// strings is the first): the shell's own calls neither count for injected faults nor
// move a virtual clock.
struct RunMachine {
  explicit RunMachine(const RunOptions& o) : program(sizeof(ShellData), MakeMachine(o.machine, &profile)) {
    Machine& m = program.machine();
    m.faults().ExemptProgram(program.code_segment());
    if (o.quick) m.set_quick_factor(kQuickFactor);
    if (profile.virtual_clock && !profile.period_clock) m.SetVirtualClockStep(profile.clock_step_us);
  }
  MachineProfile profile;
  rt::ProgramContext program;
};

// One `vantor run`: the machine, the user's answers, the shell that drives the modules
// and the views of the run, each made after those it needs.
class RunSession {
 public:
  explicit RunSession(const RunOptions& o)
      : o_(o),
        run_(o),
        terminal_(isatty(0) && isatty(1) && !o.batch),  // a batch run asks nothing
        texts_(&strings_),
        options_(SettingsOf(o.settings),
                 o.on_error == "continue" ? OptionPolicy::OnError::kContinue : OptionPolicy::OnError::kCancel),
        interactive_(SettingsOf(o.settings), o.on_error == "ask" && terminal_, o.on_error != "continue"),
        view_(isatty(1), texts_),
        policy_(terminal_ ? static_cast<ShellPolicy&>(interactive_) : options_, guard_, view_),
        screen_(run_.program.machine(), view_, isatty(1)),
        shell_(run_.program, policy_, &strings_, &screen_) {
    OpenLanguageFile(strings_, LanguageStrings::Locate(o.lang));
    if (!o.screens.empty()) {
      std::string directory;
      if (const std::string reason = ScreenFiles::Prepare(o.screens, &directory); !reason.empty())
        throw std::runtime_error(texts_.Say(text::kCannotWriteScreens, o.screens.c_str(), reason.c_str()));
      screens_.emplace(directory);
      run_.program.machine().video().SetScreenSink(screens_->Sink());
    }
    interactive_.set_texts(&texts_);
    interactive_.set_ask_given(o.ask);
    interactive_.set_cancel_check([this] { return guard_.CancelRequested(); });
  }

  int Run(DocumentOnStandardOutput& document);

 private:
  // The expected duration before the first test, and the progress line after it.
  void ShowEstimate(const RunPlan& plan, const std::string& results_dir);
  // Each group of the plan in turn, loaded once per run; false when a test went wrong
  // or a module did not load.
  bool RunPlanned(const RunPlan& plan, RunRecord& record);
  // One planned test of the loaded module, `index` of the plan's tests: its lines, its
  // start and duration, a screen that could not be written as its error.
  TestRun RunOne(const RunPlan& plan, size_t index, const std::vector<CatalogEntry>& catalog);
  // The last save ends the keeper's work: a signal after it has no file to write.
  void Save(bool last);

  const RunOptions& o_;
  RunGuard guard_;
  RunMachine run_;
  LanguageStrings strings_;
  bool terminal_;
  ShellTexts texts_;
  std::optional<ScreenFiles> screens_;
  OptionPolicy options_;
  TerminalPolicy interactive_;
  ConsoleView view_;
  InterruptiblePolicy policy_;
  LiveTextScreen screen_;
  Shell shell_;
  std::optional<RunProgress> progress_;
};

void RunSession::ShowEstimate(const RunPlan& plan, const std::string& results_dir) {
  SkippedFiles skipped;
  std::set<std::string> planned_ids;
  std::vector<PlannedTime> planned_times;
  for (const auto& t : plan.tests) {
    planned_ids.insert(t.id);
    planned_times.push_back({t.id, t.min_ticks});
  }
  const EarlierRuns runs{results_dir, run_.profile.name, run_.profile.ToToml(), RunMode(o_.quick), ""};
  const auto earlier = EarlierDurations(runs, planned_ids, &skipped);
  for (const auto& [file, reason] : skipped)
    std::cerr << "vantor: " << texts_.Say(text::kResultFileLeftOut, PrintableText(file).c_str(), reason.c_str())
              << "\n";
  const uint32_t quick_factor = o_.quick ? kQuickFactor : 1;
  if (!plan.tests.empty())
    view_.Line(ExpectedDurationText(planned_times, earlier, quick_factor, !run_.profile.virtual_clock,
                                    run_.profile.clock_step_us, texts_));
  progress_.emplace(texts_, ExpectedSeconds(planned_times, earlier, quick_factor, !run_.profile.virtual_clock));
  view_.SetProgress([this] { return progress_->Line(); });
}

TestRun RunSession::RunOne(const RunPlan& plan, size_t index, const std::vector<CatalogEntry>& catalog) {
  const PlannedTest& planned = plan.tests[index];
  std::string name;
  for (const auto& entry : catalog)
    if (entry.id == planned.id) name = strings_.Text(entry.name_string);
  progress_->StartTest(index);
  const std::string step = texts_.Say(text::kTestOfTests, int16_t(index + 1), int16_t(plan.tests.size()));
  view_.Line(" " + step + ": " + planned.id + "  " + PrintableText(name));
  const std::string start = RunRecord::Now();
  guard_.StartTest();
  TestRun done = shell_.RunTest(planned.id);
  screen_.TestEnded();
  done.run = planned.run;
  done.group = planned.group;
  done.start = start;
  done.seconds = progress_->TestSeconds();
  // A screen that could not be written is the test's error.
  for (const auto& failure : screens_ ? screens_->TakeFailures() : std::vector<std::string>{}) {
    const std::string said = texts_.Say(text::kCannotWriteScreen, failure.c_str());
    std::cerr << "vantor: " << said << "\n";
    done.outcome.had_error = true;
    done.outcome.errors.push_back(said);
  }
  return done;
}

void RunSession::Save(bool last) {
  std::lock_guard lock(guard_.mutex());
  const WriteFailure f = SaveResultsSoFar(last);
  if (f || last) g_run_files = {};
  if (f) throw std::runtime_error(texts_.Say(text::kCannotWriteResults, f.path.c_str(), f.reason.c_str()));
}

bool RunSession::RunPlanned(const RunPlan& plan, RunRecord& record) {
  const std::string dir = Machine::ProgramDirectory();
  const auto& tests = plan.tests;
  bool all_ok = true;
  for (size_t i = 0; i < tests.size();) {
    const PlannedTest& first = tests[i];
    if (o_.runs > 1 && (i == 0 || tests[i - 1].run != first.run))
      view_.Line(texts_.Say(text::kRunOfRuns, int16_t(first.run), int16_t(o_.runs)));
    std::string error;
    if (!LoadBuiltModule(shell_, dir, first.group, &error)) {
      std::cerr << "vantor: " << error << "\n";
      all_ok = false;
      for (const std::string group = first.group; i < tests.size() && tests[i].group == group;) ++i;
      continue;
    }
    view_.Line(first.group);
    const auto catalog = shell_.module()->Catalog();
    for (; i < tests.size() && tests[i].group == first.group && tests[i].run == first.run; ++i) {
      TestRun done = RunOne(plan, i, catalog);
      all_ok &= done.outcome.Acceptable();
      const std::string line =
          texts_.Say(text::kTestDone, done.outcome.id.c_str(), RunProgress::Clock(done.seconds).c_str());
      {
        std::lock_guard lock(guard_.mutex());
        record.Add(std::move(done));
      }
      Save(false);
      if (!isatty(1)) view_.Line(" " + line);
    }
    shell_.EndGroup();
    shell_.UnloadModule();
  }
  return all_ok;
}

int RunSession::Run(DocumentOnStandardOutput& document) {
  const RunPlan plan = PlanRun(shell_, Machine::ProgramDirectory(), o_.selection, o_.runs, texts_);
  bool all_ok = plan.not_built.empty();

  // The result files: the one asked for, and that a new file can be made in the results
  // directory, are checked before the first test; both are written from the first test on.
  const std::string results_dir = ResultsDirectory(o_.results);
  if (results_dir.empty()) throw std::runtime_error("no results directory: set HOME, XDG_DATA_HOME or --results");
  std::vector<std::string> asked;
  if (!o_.json.empty() && !document.taken()) asked.push_back(o_.json);
  if (const WriteFailure f = ResultWriter(asked).Prepare(results_dir, o_.results.empty())) {
    std::cerr << "vantor: " << texts_.Say(text::kCannotWriteResults, f.path.c_str(), f.reason.c_str()) << "\n";
    return kExitUsage;
  }
  HostFacts host = ReadHostFacts(DriveDirectories(run_.program.machine(), run_.profile));
  if (!o_.host_name.empty()) host.name = o_.host_name;
  RunRecord record(RunMetadata(run_.profile, o_.quick, VT_VERSION, plan.Groups(), host), o_.runs, texts_);
  ResultWriter writer(asked);
  g_run_files = {&writer, &record, results_dir, run_.profile.name, ""};
  // A signal that ends the shell: the table and the file of the tests that had finished;
  // the summary names the tests that had not.
  const auto keeper = guard_.KeepResultsWith([&] {
    std::fputs(("\n" + BuildWarning(texts_) + ResultsTable(record, o_.runs, texts_, Unfinished(plan, record))).c_str(),
               stdout);
    std::fflush(stdout);
    SaveResultsSoFar(true);
    if (!record.tests().empty()) document.Write(record.Json());
  });
  ShowEstimate(plan, results_dir);
  all_ok &= RunPlanned(plan, record);
  view_.SetProgress(nullptr);

  // A --set is for any dialog of the run (Drive for one test, Disk for another): one
  // that no dialog used is an error of the run's command line, told once its last
  // test is over.
  const auto unmatched = UnmatchedSettings(terminal_ ? interactive_.use() : options_.use(), o_.settings, texts_);
  {
    std::lock_guard lock(guard_.mutex());
    for (const auto& error : unmatched) {
      std::cerr << "vantor: " << error << "\n";
      record.AddCommandLineError(error);
      all_ok = false;
    }
    record.Finish(true);
  }
  std::fflush(stdout);  // the lines so far come before a result written to the output itself
  Save(true);

  std::cout << "\n" << BuildWarning(texts_) << ResultsTable(record, o_.runs, texts_, plan.not_built);
  for (const auto& error : unmatched) std::cout << texts_.Say(text::kCommandLineError, error.c_str()) << "\n";
  if (!record.tests().empty())
    for (const auto& p : writer.paths()) std::cout << texts_.Say(text::kResultsWritten, p.c_str()) << "\n";
  std::cout.flush();
  std::fflush(stdout);
  if (!record.tests().empty()) {
    std::lock_guard lock(guard_.mutex());
    if (!document.Write(record.Json())) {
      std::cerr << "vantor: " << texts_.Say(text::kCannotWriteResults, "-", std::strerror(errno)) << "\n";
      return kExitUsage;
    }
  }
  return all_ok ? kExitOk : kExitTestsFailed;
}

}  // namespace

int RunCommand(const RunOptions& options) {
  CheckHostName(options.host_name);
  DocumentOnStandardOutput document;
  if (options.json == "-") {
    std::fflush(stdout);
    document.Take();
  }
  RunSession session(options);
  return session.Run(document);
}

}  // namespace vt
