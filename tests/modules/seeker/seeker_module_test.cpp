// SEEKER driven by the shell: the three step machines, the dialogs with refused values,
// every failure reply, the cancel sequence.
#include <string>

#include "tests/support/image_file.h"
#include "tests/modules/seeker/seeker_shell_fixture.h"

namespace vt::seeker {
namespace {

const std::string kBlank(40, ' ');

TEST_F(SeekerShellTest, TheSequentialSeekTestRunsItsStepsAndReportsTheModelsTime) {
  policy_.dialog_answers = {{"1", "1"}};
  Start();
  EXPECT_TRUE(shell_->RunTest("KORVA SEEKER001").outcome.Succeeded());
  EXPECT_EQ(StepReplyIds(), (std::vector<int16_t>{MSG_STRINGS_WANTED, MSG_STATUS, MSG_CRIT_ERR_WANTED, MSG_DIALOG,
                                                   MSG_STATUS, MSG_INTERIM_RESULT, MSG_RESULT, MSG_STATUS, MSG_DONE}));
  const auto replies = StepReplies();
  EXPECT_EQ(replies[0].text, "7");
  EXPECT_EQ(replies[1].text, "Preparing Sequential BIOS seek");
  EXPECT_EQ(replies[4].text, "Sequential BIOS seek: pass 1 of 1");
  EXPECT_EQ(replies[5].text, "KORVA SEEKER001 1098");
  EXPECT_EQ(replies[7].text, "");
  ASSERT_EQ(policy_.dialogs_seen.size(), 1u);
  const DialogRequest& d = policy_.dialogs_seen[0];
  EXPECT_EQ(d.title, "Hard disk seek test");
  EXPECT_EQ(d.message, kBlank);
  ASSERT_EQ(d.fields.size(), 2u);
  EXPECT_EQ(d.fields[0].label, "Hard disk number:");
  EXPECT_EQ(d.fields[0].value_type, 8);
  EXPECT_EQ(d.fields[0].value, "1");
  EXPECT_EQ(d.fields[1].label, "Repetitions (1-10):");
  EXPECT_EQ(d.fields[1].value, "3");
  EXPECT_EQ(Item("KORVA SEEKER001")->value, kSequentialPass);

  // Run again: no dialog, the disk and repetitions entered before; unknown ids end.
  shell_->ClearTranscript();
  EXPECT_TRUE(shell_->RunTest("KORVA SEEKER001").outcome.Succeeded());
  EXPECT_EQ(policy_.dialogs_seen.size(), 1u);
  EXPECT_EQ(StepReplies()[2].id, MSG_NULL);
  shell_->ClearTranscript();
  shell_->RunTest("KORVA SEEKER004");
  EXPECT_EQ(StepReplyIds(), std::vector<int16_t>{MSG_DONE});
}

TEST_F(SeekerShellTest, TheRandomSeekTestRepeatsItsPassesFromTheSameTable) {
  policy_.dialog_answers = {{"1", "3"}};
  Start(EvenSeeks);
  EXPECT_TRUE(shell_->RunTest("KORVA SEEKER002").outcome.Succeeded());
  std::vector<int16_t> expected{MSG_STRINGS_WANTED, MSG_STATUS, MSG_CRIT_ERR_WANTED, MSG_GET_MEMORY, MSG_DIALOG};
  for (int rep = 0; rep < 3; ++rep)
    for (int16_t id : {MSG_STATUS, MSG_INTERIM_RESULT, rep < 2 ? MSG_NULL : MSG_RESULT}) expected.push_back(id);
  for (int16_t id : {MSG_FREE_MEMORY, MSG_STATUS, MSG_DONE}) expected.push_back(id);
  EXPECT_EQ(StepReplyIds(), expected);
  EXPECT_EQ(StepReplies()[3].text, "500");
  const ResultItem* item = Item("KORVA SEEKER002");
  // One entry repeats its predecessor: 999 seeks, 4.995 s, which is 90.94 ticks, and
  // the passes end at ticks 90, 181 and 272.
  EXPECT_EQ(item->interim, (std::vector<uint64_t>{494, 500, 500}));
  EXPECT_EQ(item->value, 498u);
  EXPECT_EQ(shell_->lent_blocks(), 0u);
}

TEST_F(SeekerShellTest, TheDosTestReadsItsDriveWithDriveCAndThreeRepetitionsOnEveryLaterRun) {
  policy_.dialog_answers = {{"c", "2"}};
  Start();
  machine().SetVirtualStepPerRead(uint64_t(91) * MachineClock::kCountsPerTick);  // a pass is 91 ticks
  EXPECT_TRUE(shell_->RunTest("KORVA SEEKER003").outcome.Succeeded());
  std::vector<int16_t> expected{MSG_STRINGS_WANTED, MSG_STATUS, MSG_CRIT_ERR_WANTED, MSG_GET_MEMORY, MSG_DIALOG,
                                MSG_GET_MEMORY};
  for (int rep = 0; rep < 2; ++rep)
    for (int16_t id : {MSG_STATUS, MSG_INTERIM_RESULT, rep < 1 ? MSG_NULL : MSG_RESULT}) expected.push_back(id);
  for (int16_t id : {MSG_FREE_MEMORY, MSG_FREE_MEMORY, MSG_STATUS, MSG_DONE}) expected.push_back(id);
  EXPECT_EQ(StepReplyIds(), expected);
  EXPECT_EQ(StepReplies()[5].text, "128");  // one 512-byte sector
  const DialogRequest& d = policy_.dialogs_seen.at(0);
  EXPECT_EQ(d.title, "DOS drive access test");
  EXPECT_EQ(d.fields[0].label, "Drive letter:");
  EXPECT_EQ(d.fields[0].value, "C");
  EXPECT_EQ(d.fields[1].value, "3");
  EXPECT_EQ(Item("KORVA SEEKER003")->interim, (std::vector<uint64_t>{500, 500}));

  shell_->ClearTranscript();
  EXPECT_TRUE(shell_->RunTest("KORVA SEEKER003").outcome.Succeeded());
  EXPECT_EQ(policy_.dialogs_seen.size(), 1u);
  EXPECT_EQ(Item("KORVA SEEKER003")->interim.size(), 2u + 3u);
  EXPECT_EQ(StepReplies()[5].text, "Random DOS sector read: pass 1 of 3");
}

TEST_F(SeekerShellTest, RefusedDialogValuesBringTheDialogBackWithTheReason) {
  struct Case {
    int disks;
    const char* test;
    std::vector<std::vector<std::string>> answers;
    std::vector<std::string> messages;  // of the dialogs after the first
  } cases[] = {
      {1, "KORVA SEEKER001", {{"2", "1"}, {"0", "1"}, {"1", "11"}, {"1", "0"}, {"1", "10"}},
       {"This machine has one hard disk only", "This machine has one hard disk only", "Choose 1 to 10 repetitions",
        "Choose 1 to 10 repetitions"}},
      {2, "KORVA SEEKER002", {{"3", "1"}, {"2", "1"}}, {"Choose a hard disk from 1 to 2"}},
      {1, "KORVA SEEKER003", {{"Q", "1"}, {"C", "11"}, {"C", "1"}},
       {"Not a valid DOS drive", "Choose 1 to 10 repetitions"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.test);
    policy_ = ScriptedPolicy{};
    policy_.dialog_answers = c.answers;
    Start([&](MachineProfile& p) { p.disks.resize(size_t(c.disks), p.disks[0]); });
    EXPECT_TRUE(RanToItsResults(shell_->RunTest(c.test).outcome));
    std::vector<std::string> messages = DialogMessages();
    ASSERT_EQ(messages.size(), c.messages.size() + 1);
    EXPECT_EQ(messages[0], kBlank);
    for (size_t i = 0; i < c.messages.size(); ++i) EXPECT_EQ(messages[i + 1].substr(0, c.messages[i].size()), c.messages[i]);
    EXPECT_EQ(Item(c.test)->interim.size(), std::stoul(c.answers.back()[1]));
    TearDown();
  }
}

TEST_F(SeekerShellTest, RecoverableFaultsWarnAndRepeatThePass) {
  struct Case {
    const char* test;
    FaultSpec fault;
    const char* warning;
  } cases[] = {
      {"KORVA SEEKER002", {"disk.seek", 501, 0, 0x40}, "Disk fault 4000: the position was replaced, the pass is repeated"},
      {"KORVA SEEKER003", {"dos.25.read", 300, 0, 0x020C}, "Disk fault 020C: the position was replaced, the pass is repeated"},
      {"KORVA SEEKER003", {"dos.25.read", 1, 0, 0x1004}, "Disk fault 1004: the position was replaced, the pass is repeated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    policy_ = ScriptedPolicy{};
    policy_.dialog_answers = {{c.test[14] == '3' ? "C" : "1", "1"}};
    Start([&](MachineProfile& p) {
      EvenSeeks(p);
      p.faults = {c.fault};
    });
    EXPECT_TRUE(RanToItsResults(shell_->RunTest(c.test).outcome));
    int warnings = 0;
    for (const auto& e : StepReplies()) warnings += e.id == MSG_WARNING;
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(Item(c.test)->interim.size(), 1u);
    EXPECT_TRUE(policy_.errors_seen.empty());
    TearDown();
  }
}

TEST_F(SeekerShellTest, FailuresShowTheirErrorAndTheCancelSequenceGivesBackWhatIsHeld) {
  struct Case {
    const char* test;
    int disks;
    std::vector<FaultSpec> faults;
    std::vector<int> refused_loans;
    const char* error;
    int blocks_given_back;
  } cases[] = {
      {"KORVA SEEKER001", 0, {}, {}, "The BIOS reports no hard disk parameters", 0},
      {"KORVA SEEKER001", 1, {{"disk.seek", 10, 0, 0x80}}, {}, "Seek error on hard disk 1, code 8000", 0},
      {"KORVA SEEKER002", 1, {{"bios.13.08", 2, 0, 0}}, {}, "Cannot read the parameters of drive 1", 1},
      {"KORVA SEEKER002", 1, {}, {1}, "Error in allocating memory\n", 0},
      {"KORVA SEEKER003", 1, {{"dos.36", 2, 0, 0xFFFF}}, {}, "Cannot read the parameters of drive 67", 1},
      {"KORVA SEEKER003", 1, {{"dos.25.read", 1, 0, 0x0408}}, {},
       "Read error 0408 (sector not found) on drive C:, sector 346", 2},
      {"KORVA SEEKER003", 1, {{"dos.25.crit", 1, 0, 2}}, {},
       "Read error 0002 (drive not ready) on drive C:, sector 346", 2},
      {"KORVA SEEKER003", 1, {}, {2}, "Error in allocating memory\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    policy_ = ScriptedPolicy{};
    policy_.dialog_answers = {{c.test[14] == '3' ? "C" : "1", "1"}};
    policy_.refused_loans = c.refused_loans;
    Start([&](MachineProfile& p) {
      p.disks.resize(size_t(c.disks));
      p.faults = c.faults;
    });
    const TestOutcome outcome = shell_->RunTest(c.test).outcome;
    EXPECT_TRUE(outcome.cancelled);
    ASSERT_EQ(policy_.errors_seen.size(), 1u);
    EXPECT_EQ(policy_.errors_seen[0], c.error);
    const auto replies = StepReplies();
    ASSERT_GE(replies.size(), 6u);
    const size_t tail = replies.size() - 6;
    int given_back = 0;
    for (size_t i = tail; i < tail + 2; ++i) {
      EXPECT_TRUE(replies[i].id == MSG_FREE_MEMORY || replies[i].id == MSG_NULL) << replies[i].id;
      given_back += replies[i].id == MSG_FREE_MEMORY;
    }
    EXPECT_EQ(given_back, c.blocks_given_back);
    EXPECT_EQ(replies[tail + 3].text, "Cancelling the test...");
    EXPECT_EQ(replies.back().id, MSG_DONE);
    EXPECT_EQ(shell_->lent_blocks(), 0u);
    EXPECT_EQ(shell_->data().CritErr.Flag, 0);
    TearDown();
  }
}

TEST_F(SeekerShellTest, ACancelDuringTheDosTestReturnsBothBuffersAndTheNextRunStartsAfresh) {
  policy_.dialog_answers = {{"C", "3"}};
  policy_.cancel_before_request = 9;  // after the first pass's status line
  Start();
  EXPECT_TRUE(shell_->RunTest("KORVA SEEKER003").outcome.cancelled);
  const std::vector<int16_t> ids = StepReplyIds();
  ASSERT_GE(ids.size(), 6u);
  EXPECT_EQ(std::vector<int16_t>(ids.end() - 6, ids.end()), (std::vector<int16_t>{MSG_FREE_MEMORY, MSG_FREE_MEMORY, MSG_STATUS, MSG_STATUS, MSG_STATUS, MSG_DONE}));
  policy_.cancel_before_request = 0;
  shell_->ClearTranscript();
  EXPECT_TRUE(RanToItsResults(shell_->RunTest("KORVA SEEKER003").outcome));
  EXPECT_EQ(StepReplies()[0].text, "Preparing Random DOS sector read");
}

TEST_F(SeekerShellTest, ABackedDiskAndAVolumeAreTimedForReal) {
  const ImageFile disk(4 * 16 * 63, 1), volume(32768);
  policy_.dialog_answers = {{"1", "1"}};
  Start([&](MachineProfile& p) {
    p.virtual_clock = false;
    p.disks[0].backing = disk.path();
    p.drives = {{'C', "", volume.path()}};
  });
  for (const char* test : {"KORVA SEEKER002", "KORVA SEEKER003"}) {
    policy_.dialog_answers = {{test[14] == '3' ? "C" : "1", "1"}};
    EXPECT_TRUE(RanToItsResults(shell_->RunTest(test).outcome)) << test;
    EXPECT_EQ(Item(test)->interim.size(), 1u) << test;
  }
}

}  // namespace
}  // namespace vt::seeker
