#include "shell/run/shell.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <tuple>

#include "platform/dos/program_exec.h"
#include "platform/runtime/result_note.h"
#include "shell/results/run_record.h"
#include "shell/run/dialog_keys.h"
#include "shell/texts/language_strings.h"
#include "tests/support/scripted_policy.h"

namespace vt {
namespace {

// Drives the test-only module through the shell's loop on a virtual machine.
class ShellTest : public ::testing::Test {
 protected:
  void Start(std::vector<FaultSpec> faults = {}) {
    MachineProfile p;
    p.virtual_clock = true;
    p.start_time = "10:00:00";
    p.faults = std::move(faults);
    program_ = std::make_unique<rt::ProgramContext>(sizeof(ShellData), Machine::Create(p));
    shell_ = std::make_unique<Shell>(*program_, policy_, nullptr, nullptr);
    std::string error;
    ASSERT_TRUE(shell_->LoadModule(LoadedModule::PathFor(Machine::ProgramDirectory(), "TSTMOD"), &error))
        << error;
  }
  void TearDown() override {
    shell_.reset();
    program_.reset();
  }
  std::vector<int16_t> Replies() const {
    std::vector<int16_t> ids;
    for (const auto& e : shell_->transcript())
      if (!e.request) ids.push_back(e.id);
    return ids;
  }
  std::vector<int16_t> Requests() const {
    std::vector<int16_t> ids;
    for (const auto& e : shell_->transcript())
      if (e.request) ids.push_back(e.id);
    return ids;
  }

  ScriptedPolicy policy_;
  std::unique_ptr<rt::ProgramContext> program_;
  std::unique_ptr<Shell> shell_;
};

TEST_F(ShellTest, AChildWritesIntoTheBlockTheModuleBorrowed) {
  Start();
  const TestOutcome outcome = shell_->RunTest("KORVA TSTMOD001").outcome;
  EXPECT_TRUE(outcome.Succeeded());
  // Strings asked once, then: status, loan (answered by 7 -> NULL), spawn (answered by
  // 10 -> NULL), the step after it, the result read from the block, the block back, done.
  const std::vector<int16_t> expected{MSG_STRINGS_WANTED, MSG_STRINGS_WANTED, MSG_STATUS, MSG_GET_MEMORY,
                                      MSG_NULL, MSG_SPAWN, MSG_NULL, MSG_NULL, MSG_RESULT,
                                      MSG_FREE_MEMORY, MSG_DONE};
  EXPECT_EQ(Replies(), expected);
  const auto& items = shell_->results().items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].id, "KORVA TSTMOD001");
  EXPECT_EQ(items[0].value, 0x12345678u);
  EXPECT_EQ(shell_->lent_blocks(), 0u);
  // The block lay at an offset of at most 204 in its segment.
  for (const auto& e : shell_->transcript())
    if (e.request && e.id == MSG_SET_MEMORY) {
      EXPECT_EQ(e.text.substr(4), ":0000");
    }

  // The second run of the module asks for no strings.
  shell_->ClearTranscript();
  EXPECT_TRUE(shell_->RunTest("KORVA TSTMOD001").outcome.Succeeded());
  EXPECT_EQ(Replies().front(), MSG_STATUS);
}

TEST_F(ShellTest, ARefusedLoanIsShownAndTheCancelSequenceEndsTheTest) {
  policy_.refused_loans = {1};
  Start();
  const TestOutcome outcome = shell_->RunTest("KORVA TSTMOD001").outcome;
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.Kind(), OutcomeKind::kFailed) << "the error decides, not the cancel that followed";
  ASSERT_EQ(policy_.errors_seen.size(), 1u);
  EXPECT_EQ(policy_.errors_seen[0], "The shell lent no memory");
  const auto requests = Requests();
  EXPECT_EQ(requests.back(), MSG_CANCEL_TEST);
  EXPECT_EQ(Replies().back(), MSG_DONE);
  EXPECT_EQ(shell_->lent_blocks(), 0u);
}

TEST_F(ShellTest, AnErrorThatKeepsComingBackEndsAnUnattendedTest) {
  policy_.refused_loans = {1};
  policy_.cancel_on_error = false;  // the module repeats its step after each error
  Start();
  const TestOutcome outcome = shell_->RunTest("KORVA TSTMOD001").outcome;
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.Kind(), OutcomeKind::kFailed);
  ASSERT_EQ(outcome.faults.size(), 1u);
  EXPECT_NE(outcome.faults[0].find("came back 3 times"), std::string::npos);
  EXPECT_EQ(policy_.errors_seen.size(), 4u);  // the refusal, then the step's error three times
  EXPECT_EQ(Replies().back(), MSG_DONE);
}

TEST_F(ShellTest, CancellingAtAStepGivesTheLoanBackThroughTheCancelSequence) {
  policy_.cancel_before_request = 5;  // after the loan was answered
  Start();
  const TestOutcome outcome = shell_->RunTest("KORVA TSTMOD001").outcome;
  EXPECT_EQ(outcome.Kind(), OutcomeKind::kCancelled);
  const auto& t = shell_->transcript();
  bool cancelling = false;
  int frees = 0;
  for (const auto& e : t) {
    if (e.request && e.id == MSG_CANCEL_TEST) cancelling = true;
    if (cancelling && e.request) {
      EXPECT_EQ(e.id, MSG_CANCEL_TEST);
      EXPECT_EQ(e.text, "KORVA TSTMOD001");
    }
    if (!e.request && e.id == MSG_FREE_MEMORY) ++frees;
  }
  EXPECT_TRUE(cancelling);
  EXPECT_EQ(frees, 1);
  EXPECT_EQ(shell_->lent_blocks(), 0u);
  EXPECT_TRUE(shell_->results().items().empty());
}

// A test whose only figure stands for nothing, or whose interval took no count of its
// clock, measured nothing: it failed, and says why.
TEST_F(ShellTest, ATestWhoseFiguresAllMeasuredNothingFailedWithTheReason) {
  const struct {
    const char* no_figure;
    std::optional<rt::ResultBasis> basis;
    const char* reason;  // "" produced
  } cases[] = {
      {"range not found", std::nullopt, "range not found"},
      {"", rt::ResultBasis{0, "timer count", 1e-6}, "0:169"},  // text::kNoCountOfItsClock
      {"", rt::ResultBasis{2, "timer count", 1e-6}, ""},  // coarse, but measured
  };
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    if (*c.no_figure) rt::NoteNoFigure("KORVA TSTMOD001", c.no_figure);
    if (c.basis) rt::NoteResultBasis("KORVA TSTMOD001", *c.basis);
    const TestOutcome outcome = shell_->RunTest("KORVA TSTMOD001").outcome;
    EXPECT_EQ(outcome.Kind(), *c.reason ? OutcomeKind::kFailed : OutcomeKind::kProduced);
    EXPECT_EQ(outcome.measured_nothing, c.reason);
    if (*c.reason) {
      EXPECT_EQ(ResultFileTest(outcome)["reason"], c.reason);
    }
  }
}

TEST_F(ShellTest, SpawnFailuresReachTheModuleAsTheirStatus) {
  for (int16_t code : {1, 3}) {
    policy_.errors_seen.clear();
    policy_.cancel_on_error = false;
    TearDown();
    Start({FaultSpec{"spawn", 1, 0, code}});
    const TestOutcome outcome = shell_->RunTest("KORVA TSTMOD001").outcome;
    EXPECT_TRUE(outcome.had_error);
    EXPECT_EQ(policy_.errors_seen, std::vector<std::string>{"The child did not start"});
    bool seen = false;
    for (const auto& e : shell_->transcript())
      if (e.request && e.id == MSG_SPAWN_STATUS) seen = e.text == std::to_string(code);
    EXPECT_TRUE(seen) << code;
    // The block was zeroed before the spawn and nobody wrote it.
    ASSERT_EQ(shell_->results().items().size(), 1u);
    EXPECT_EQ(shell_->results().items()[0].value, 0u);
  }
}

TEST(ProgramExecTest, ProgramsAreFoundOnlyInTheProgramDirectory) {
  const std::string dir = Machine::ProgramDirectory();
  EXPECT_NE(ProgramExec::Resolve(dir, "tstchild.exe"), "");
  for (const char* name : {"NOPE.EXE", "../bin/TSTCHILD.EXE", "/bin/sh", "C:TSTCHILD.EXE", "..", ""})
    EXPECT_EQ(ProgramExec::Resolve(dir, name), "") << name;
  auto machine = Machine::Create(MachineProfile{});
  EXPECT_EQ(ProgramExec::Run(*machine, "NOPE.EXE", {"NOPE.EXE"}, nullptr).status, ProgramExec::kNotFound);
}

TEST_F(ShellTest, AChildKilledAfterItsStartLeavesTheMarker) {
  Start();
  const auto block = program_->machine().mcb().Allocate(3, program_->machine().psp());
  char address[16];
  std::snprintf(address, sizeof address, "%x", unsigned(block.value) << 16);
  std::thread killer([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::system("pkill -f 'TSTCHILD.EXE [0-9a-f]+ hang'");
  });
  const auto outcome = ProgramExec::Run(program_->machine(), "TSTCHILD.EXE", {"TSTCHILD.EXE", address, "hang"}, nullptr);
  killer.join();
  EXPECT_EQ(outcome.status, ProgramExec::kStarted);
  EXPECT_EQ(program_->machine().memory().at<uint32_t>(FarPtr{0, block.value}), 4210752250u);
}

TEST_F(ShellTest, ADialogRefusedOnceIsShownAgainWithTheModulesMessage) {
  policy_.dialog_answers = {{"11"}, {"2"}};
  Start();
  const TestRun run = shell_->RunTest("KORVA TSTMOD002");
  EXPECT_TRUE(run.outcome.Succeeded());
  ASSERT_EQ(policy_.dialogs_seen.size(), 2u);
  EXPECT_EQ(policy_.dialogs_seen[0].fields[0].label, "Repetitions:");
  EXPECT_EQ(policy_.dialogs_seen[0].fields[0].value, "3");
  EXPECT_EQ(policy_.dialogs_seen[1].message.substr(0, 27), "Repetitions must be 1 to 10");
  const auto& item = run.items.at(0);
  EXPECT_EQ(item.interim, (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(item.value, 2u);
  const ShellTexts texts(nullptr);
  RunRecord record({{"mode", "full"}}, 1, texts);
  record.Add(run);
  const auto json = nlohmann::json::parse(record.Json());
  EXPECT_EQ(json["results"][0]["id"], "KORVA TSTMOD002");
  EXPECT_EQ(json["results"][0]["value"], 2);
  EXPECT_EQ(json["results"][0]["interim"].size(), 2u);
  EXPECT_EQ(json["metadata"]["mode"], "full");
}

// A test run again reports afresh: its items are its own, not the earlier run's with
// more interim values (the shell's record of every test holds both).
TEST_F(ShellTest, EachRunOfATestReturnsItsOwnItems) {
  policy_.dialog_answers = {{"2"}};
  Start();
  for (int i = 0; i < 2; ++i) {
    const TestRun run = shell_->RunTest("KORVA TSTMOD002");
    ASSERT_EQ(run.items.size(), 1u);
    EXPECT_EQ(run.items[0].test, "KORVA TSTMOD002");
    EXPECT_EQ(run.items[0].interim, (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(run.items[0].value, 2u);
  }
  ASSERT_EQ(shell_->results().items().size(), 1u);
  EXPECT_EQ(shell_->results().items()[0].interim.size(), 4u);
}

TEST(OptionPolicyTest, ARefusedValueIsAnErrorNotALoop) {
  OptionPolicy policy({{"Repetitions", "11"}}, OptionPolicy::OnError::kCancel);
  DialogRequest r{"Title", "", {{"Repetitions:", 3, "3"}, {"Drive letter:", 1, "C"}}, 1};
  EXPECT_EQ(policy.EditDialog(r), (std::vector<std::string>{"11", "C"}));
  r.attempt = 2;
  r.message = "Repetitions must be 1 to 10";
  EXPECT_FALSE(policy.EditDialog(r));
  EXPECT_EQ(policy.refusal(), "Repetitions must be 1 to 10");
  // By number, by the label's start, by a word, by an abbreviation of a word.
  r.attempt = 1;
  r.fields = {{"Repetitions (1-10):", 3, "3"}, {"Drive letter:", 1, "C"}};
  const std::pair<std::map<std::string, std::string>, std::vector<std::string>> cases[] = {
      {{{"2", "D"}, {"drive", "E"}}, {"3", "D"}},
      {{{"Drive", "D"}, {"Reps", "5"}}, {"5", "D"}},
      {{{"letter", "F"}, {"repetitions", "7"}}, {"7", "F"}},
      {{{"count", "9"}}, {"3", "C"}},
  };
  for (const auto& [settings, expected] : cases)
    EXPECT_EQ(*OptionPolicy(settings, OptionPolicy::OnError::kCancel).EditDialog(r), expected);
}

// The English names and the fields' keys name the fields of a dialog in any language;
// the fields shown say their keys.
TEST(OptionPolicyTest, KeysNameTheFieldsInEveryLanguage) {
  const DialogRequest r{"Test des Plattendurchsatzes", "",
                        {{"Laufwerksbuchstabe:", 1, "C", "drive"}, {"Wiederholungen (1-10):", 3, "1", "repetitions"}}, 1};
  const std::pair<std::map<std::string, std::string>, std::vector<std::string>> cases[] = {
      {{{"Drive", "D"}, {"Reps", "5"}}, {"D", "5"}},
      {{{"drive", "E"}, {"repetitions", "7"}}, {"E", "7"}},
      {{{"Laufwerk", "F"}, {"Wiederh", "2"}}, {"F", "2"}},  // the language's own labels still
  };
  for (const auto& [settings, expected] : cases) {
    OptionPolicy policy(settings, OptionPolicy::OnError::kCancel);
    EXPECT_EQ(*policy.EditDialog(r), expected);
    EXPECT_TRUE(policy.use().Unmatched(true).empty());
  }
  OptionPolicy policy({{"Bogus", "1"}}, OptionPolicy::OnError::kCancel);
  policy.EditDialog(r);
  EXPECT_EQ(policy.use().Labels(), "Laufwerksbuchstabe [drive], Wiederholungen (1-10) [repetitions]");
}

// A field's key comes from the language string its label was made of.
TEST(DialogKeysTest, ALabelOfTheLanguageFileGivesItsKey) {
  rt::ProgramContext program(sizeof(ShellData), Machine::Create(MachineProfile{}));
  LanguageStrings strings;
  ASSERT_TRUE(strings.Open(VT_LANGUAGE_FILE_DE));
  const std::tuple<int16_t, const char*, const char*> cases[] = {
      {8, "Laufwerksbuchstabe:", "drive"}, {8, "Wiederholungen (1-10):", "repetitions"},
      {7, "Nummer der Festplatte:", "disk"}, {7, "Laufwerksbuchstabe:", "drive"},
      {7, "Drive letter:", ""},  // not this language's label
      {5, "Laufwerksbuchstabe:", ""},
  };
  for (const auto& [module, label, key] : cases) EXPECT_EQ(DialogFieldKey(&strings, module, label), key) << label;
}

TEST(OptionPolicyTest, AValueMustFitItsFieldWhole) {
  const DialogField drive{"Drive letter:", 1, "C"}, reps{"Repetitions:", 3, "1"}, count{"Count:", 8, "1"};
  const std::tuple<DialogField, const char*, bool> cases[] = {
      {drive, "D", true},   {drive, "d", true},     {drive, "ZZ", false}, {drive, "", false},
      {drive, "1", false},  {reps, "10", true},     {reps, "-3", true},   {reps, "1.5", false},
      {reps, "12x", false}, {reps, "abc", false},   {reps, "", false},    {reps, " 5", false},
      {reps, "40000", false}, {count, "255", true}, {count, "256", false}, {count, "-1", false},
  };
  for (const auto& [field, value, fits] : cases)
    EXPECT_EQ(!FieldValueError(field, value), fits) << field.label << " " << value;
  EXPECT_EQ(*FieldValueError(reps, "1.5"), "Repetitions takes a whole number, not \"1.5\"");
  EXPECT_EQ(*FieldValueError(count, "256"), "Count takes a whole number from 0 to 255, not \"256\"");

  OptionPolicy policy({{"Reps", "1.5"}}, OptionPolicy::OnError::kCancel);
  EXPECT_FALSE(policy.EditDialog(DialogRequest{"T", "", {drive, reps}, 1}));
  EXPECT_NE(policy.refusal().find("not \"1.5\""), std::string::npos);
}

TEST(OptionPolicyTest, SettingsThatNameNoFieldOfAShownDialogAreKnown) {
  OptionPolicy policy({{"Bogus", "1"}, {"Rep", "2"}, {"9", "1"}, {"2", "3"}, {"drive", "C"}},
                      OptionPolicy::OnError::kCancel);
  EXPECT_TRUE(policy.use().Unmatched().empty()) << "no dialog shown yet";
  policy.EditDialog(DialogRequest{"T", "", {{"Drive letter:", 1, "C"}, {"Repetitions:", 3, "1"}}, 1});
  EXPECT_EQ(policy.use().Unmatched(), (std::vector<std::string>{"9", "Bogus"}));
  EXPECT_EQ(policy.use().Labels(), "Drive letter, Repetitions");
}

TEST(TerminalPolicyTest, AnAnswerThatDoesNotFitIsAskedAgain) {
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  const std::string typed = "ZZ\nd\n1.5\n\n4\nmaybe\nn\nyes\n";
  ASSERT_EQ(write(in[1], typed.data(), typed.size()), ssize_t(typed.size()));
  close(in[1]);
  std::ostringstream out;
  auto* old_out = std::cout.rdbuf(out.rdbuf());
  TerminalPolicy policy({{"Reps", "x"}}, true, true, in[0]);
  const auto values =
      policy.EditDialog(DialogRequest{"T", "", {{"Drive letter:", 1, "C"}, {"Repetitions:", 3, "1"}}, 1});
  const bool first = policy.CancelOnError("Not ready");
  const bool second = policy.CancelOnError("Not ready");
  std::cout.rdbuf(old_out);
  close(in[0]);
  EXPECT_EQ(values, (std::vector<std::string>{"d", "4"}));
  EXPECT_FALSE(first) << "\"maybe\" is asked again, then no";
  EXPECT_TRUE(second);
  const std::string shown = out.str();
  EXPECT_NE(shown.find("Drive letter takes one drive letter, not \"ZZ\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("Repetitions [x]"), std::string::npos) << shown;
  EXPECT_NE(shown.find("not \"x\""), std::string::npos) << "the preset from --set is checked too";
}

// An unattended run on a terminal: the fields --set gives are not asked (a closed
// input would cancel the dialog), the others are; --ask asks them all, the given value
// as the default, and a dialog shown again is asked whole.
TEST(TerminalPolicyTest, FieldsTheCommandLineGivesAreNotAskedUnlessAllAreAsked) {
  const DialogRequest dialog{"T", "", {{"Drive letter:", 1, "C"}, {"Repetitions:", 3, "1"}}, 1};
  const struct {
    std::map<std::string, std::string> settings;
    bool ask_given;
    int attempt;
    std::string typed;
    std::optional<std::vector<std::string>> values;
    const char* asked;  // the prompt shown, or "" for none
  } cases[] = {
      {{{"Drive", "d"}, {"Reps", "4"}}, false, 1, "", std::vector<std::string>{"d", "4"}, ""},
      {{{"Reps", "4"}}, false, 1, "e\n", std::vector<std::string>{"e", "4"}, "Drive letter [C]"},
      {{{"Drive", "d"}, {"Reps", "4"}}, true, 1, "\n7\n", std::vector<std::string>{"d", "7"}, "Repetitions [4]"},
      {{{"Drive", "d"}, {"Reps", "4"}}, false, 2, "", std::nullopt, "Drive letter [C]"},
  };
  for (const auto& c : cases) {
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(write(in[1], c.typed.data(), c.typed.size()), ssize_t(c.typed.size()));
    close(in[1]);
    std::ostringstream out;
    auto* old_out = std::cout.rdbuf(out.rdbuf());
    TerminalPolicy policy(c.settings, true, true, in[0]);
    policy.set_ask_given(c.ask_given);
    DialogRequest request = dialog;
    request.attempt = c.attempt;
    const auto values = policy.EditDialog(request);
    std::cout.rdbuf(old_out);
    close(in[0]);
    EXPECT_EQ(values, c.values) << c.typed;
    const std::string shown = out.str();
    if (*c.asked)
      EXPECT_NE(shown.find(c.asked), std::string::npos) << shown;
    else
      EXPECT_EQ(shown, "\n[T]\n  Drive letter: d\n  Repetitions: 4\n");
  }
}

TEST_F(ShellTest, TimedTestsFollowTheVirtualClockAndQuickRuns) {
  Start();
  program_->machine().SetVirtualStepPerRead(MachineClock::kCountsPerTick);
  shell_->RunTest("KORVA TSTMOD003");
  program_->machine().set_quick_factor(10);
  shell_->RunTest("KORVA TSTMOD003");
  const auto& item = shell_->results().items().at(0);
  EXPECT_EQ(item.value, 1u) << "18 ticks scaled to 1 in a quick run";
}

TEST_F(ShellTest, AnUnknownTestIdEndsAtOnce) {
  Start();
  shell_->RunTest("KORVA TSTMOD001");
  shell_->ClearTranscript();
  const TestOutcome outcome = shell_->RunTest("KORVA TSTMOD999").outcome;
  EXPECT_EQ(Replies(), std::vector<int16_t>{MSG_DONE});
  EXPECT_EQ(outcome.results, 0);
}

TEST(StandaloneTest, AModuleRunByHandListsItsTests) {
  const std::string cmd = Machine::ProgramDirectory() + "/TSTMOD.EXE";
  FILE* out = popen(cmd.c_str(), "r");
  ASSERT_NE(out, nullptr);
  char text[512] = {};
  const size_t n = fread(text, 1, sizeof text - 1, out);
  const int status = pclose(out);
  EXPECT_EQ(WEXITSTATUS(status), 15);
  EXPECT_EQ(std::string(text, n), "TSTMOD\n      KORVA TSTMOD001\n      KORVA TSTMOD002\n      KORVA TSTMOD003\n");
}

}  // namespace
}  // namespace vt
