#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "modules/stream/disk7x_scores.h"
#include "stream_shell_fixture.h"

namespace vt::stream {
namespace {

namespace fs = std::filesystem;

// The replies of one pass with one repetition, after its first step's status line.
std::vector<int16_t> PassTail(bool dialog) {
  std::vector<int16_t> ids{MSG_CRIT_ERR_WANTED, MSG_GET_MEMORY, MSG_GET_MEMORY, dialog ? MSG_DIALOG : MSG_NULL,
                           MSG_STATUS};
  for (int16_t id : {MSG_INTERIM_RESULT, MSG_INTERIM_RESULT, MSG_INTERIM_RESULT, MSG_INTERIM_RESULT, MSG_NULL,
                     MSG_RESULT, MSG_RESULT, MSG_RESULT, MSG_RESULT, MSG_FREE_MEMORY, MSG_FREE_MEMORY, MSG_NULL})
    ids.push_back(id);
  return ids;
}

TEST_F(StreamShellTest, TheFirstTestRunsItsFourPassesWithOneRepetition) {
  policy_.dialog_answers = {{"C", "1"}};
  Start();
  const TestOutcome outcome = shell_->RunTest("KORVA STREAM001").outcome;
  EXPECT_TRUE(outcome.Succeeded());

  std::vector<int16_t> expected{MSG_STRINGS_WANTED};
  for (int pass = 0; pass < 4; ++pass) {
    expected.push_back(MSG_STATUS);
    for (int16_t id : PassTail(pass == 0)) expected.push_back(id);
  }
  expected.push_back(MSG_NULL);
  expected.push_back(MSG_DONE);
  EXPECT_EQ(StepReplyIds(), expected);

  const auto replies = StepReplies();
  EXPECT_EQ(replies[0].text, "8");
  EXPECT_EQ(replies[1].text, "32 MB file, 200-byte records");
  EXPECT_EQ(replies[3].text, "1024");
  EXPECT_EQ(replies[4].text, "8192");
  ASSERT_EQ(policy_.dialogs_seen.size(), 1u);
  const DialogRequest& dialog = policy_.dialogs_seen[0];
  EXPECT_EQ(dialog.title, "Disk throughput test");
  ASSERT_EQ(dialog.fields.size(), 2u);
  EXPECT_EQ(dialog.fields[0].label, "Drive letter:");
  EXPECT_EQ(dialog.fields[0].value, "C");
  EXPECT_EQ(dialog.fields[1].value, "1");

  // Sixteen results, each equal to its one interim value.
  for (int pass = 0; pass < 4; ++pass) {
    for (int kind = 0; kind < 4; ++kind) {
      char id[16];
      std::snprintf(id, sizeof id, "KORVA STREAM%03d", 5 * pass + kind + 3);
      const ResultItem* item = Item(id);
      ASSERT_NE(item, nullptr) << id;
      EXPECT_EQ(item->interim, std::vector<uint64_t>{kRates[pass]}) << id;
      EXPECT_EQ(item->value, kRates[pass]) << id;
    }
  }
  EXPECT_EQ(outcome.results, 16);
  EXPECT_EQ(fs::file_size(Dir('C') + "/STREAM.TST"), 32u << 20);
  shell_->EndGroup();
  EXPECT_FALSE(ScratchFileOn('C'));
}

TEST_F(StreamShellTest, ResultItemsAndUnknownIdsAnswerDone) {
  Start();
  for (const char* id : {"KORVA STREAM003", "KORVA STREAM002", "KORVA STREAM999"}) {
    shell_->ClearTranscript();
    shell_->RunTest(id);
    EXPECT_EQ(StepReplyIds().back(), MSG_DONE) << id;
    EXPECT_LE(StepReplyIds().size(), 2u) << id;
  }
}

TEST(StreamScores, AveragesRoundToTheNearest) {
  struct Case {
    uint64_t sum;
    int16_t reps;
    uint64_t result;
  } cases[] = {{1000, 3, 333}, {1001, 3, 333}, {1002, 3, 334}, {4711, 1, 4711},
               {uint64_t(10) * 4294967295u, 10, 4294967295u}, {uint64_t(20) * 4294967295u, 10, 8589934590u}};
  for (const auto& c : cases) EXPECT_EQ(ItemResult(c.sum, c.reps), c.result) << c.sum;
  EXPECT_EQ(PassScoreOf({1000, 1000, 1000, 1000}, 1), 1000u);
  EXPECT_EQ(PassScoreOf({1000, 1001, 1000, 1001}, 3), 333u);  // (4002 x 25 / 3 + 5) / 100
  EXPECT_EQ(PassScoreOf({1002, 1002, 1002, 1002}, 3), 334u);
}

TEST_F(StreamShellTest, RepetitionsRepeatTheFourTimings) {
  policy_.dialog_answers = {{"C", "3"}};
  Start();
  EXPECT_TRUE(shell_->RunTest("KORVA STREAM127").outcome.Succeeded());
  for (int kind = 0; kind < 4; ++kind) {
    const ResultItem* item = Item("KORVA STREAM" + std::to_string(129 + kind));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->interim, std::vector<uint64_t>(3, 485u));
    EXPECT_EQ(item->value, 485u);
  }
  int statuses = 0;
  for (const auto& e : StepReplies()) statuses += e.id == MSG_STATUS && e.text.find("repetition 3 of 3") != std::string::npos;
  EXPECT_EQ(statuses, 4);
}

TEST_F(StreamShellTest, TenRepetitionsAreAcceptedElevenAndNoneRefused) {
  policy_.dialog_answers = {{"C", "11"}, {"C", "0"}, {"C", "10"}};
  Start();
  EXPECT_TRUE(shell_->RunTest("KORVA STREAM127").outcome.Succeeded());
  ASSERT_EQ(policy_.dialogs_seen.size(), 3u);
  EXPECT_EQ(policy_.dialogs_seen[1].message, "Choose 1 to 10 repetitions");
  EXPECT_EQ(policy_.dialogs_seen[2].message, "Choose 1 to 10 repetitions");
  EXPECT_EQ(Item("KORVA STREAM129")->interim.size(), 10u);
}

TEST_F(StreamShellTest, ExactlyTheLeastFreeSpaceIsRefusedWithForceAbort) {
  policy_.dialog_answers = {{"C", "1"}};
  Start();
  machine().drives().SetFreeSpaceLimit('C', 262144);
  const TestOutcome outcome = shell_->RunTest("KORVA STREAM127").outcome;
  EXPECT_TRUE(outcome.cancelled);
  ASSERT_EQ(policy_.dialogs_seen.size(), 2u);
  EXPECT_EQ(policy_.dialogs_seen[1].message, "Too little free space on drive C:");
  const auto ids = StepReplyIds();
  EXPECT_NE(std::find(ids.begin(), ids.end(), MSG_FORCE_CANCEL), ids.end());
  EXPECT_EQ(ids.back(), MSG_DONE);
  EXPECT_EQ(shell_->lent_blocks(), 0u);
  EXPECT_EQ(Item("KORVA STREAM129"), nullptr);

  // One cluster more passes the check, and is room enough for the 256 KiB file.
  TearDown();
  policy_ = ScriptedPolicy{};
  policy_.dialog_answers = {{"C", "1"}};
  Start();
  machine().drives().SetFreeSpaceLimit('C', 262144 + ClusterBytes());
  EXPECT_TRUE(shell_->RunTest("KORVA STREAM127").outcome.Succeeded());
}

TEST_F(StreamShellTest, NoRoomForTheFileGivesTheBlocksBackAndAsksAgain) {
  policy_.dialog_answers = {{"C", "1"}, {"D", "1"}};
  policy_.cancel_on_error = false;  // the user goes on
  Start();
  machine().drives().SetFreeSpaceLimit('C', 262144 + ClusterBytes());
  const TestOutcome outcome = shell_->RunTest("KORVA STREAM106").outcome;
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(outcome.results, 16);
  ASSERT_EQ(policy_.errors_seen.size(), 1u);
  EXPECT_EQ(policy_.errors_seen[0], "Not enough free disk space for this test's file");
  const auto ids = StepReplyIds();
  const auto error = std::find(ids.begin(), ids.end(), MSG_ERROR);
  ASSERT_NE(error, ids.end());
  const std::vector<int16_t> restart{MSG_STATUS,      MSG_CRIT_ERR_WANTED, MSG_FREE_MEMORY, MSG_GET_MEMORY,
                                     MSG_FREE_MEMORY, MSG_GET_MEMORY,      MSG_DIALOG};
  EXPECT_EQ(std::vector<int16_t>(error + 1, error + 1 + restart.size()), restart);
  EXPECT_FALSE(ScratchFileOn('C'));
  EXPECT_TRUE(ScratchFileOn('D'));
  EXPECT_NE(Item("KORVA STREAM108"), nullptr);
  EXPECT_EQ(shell_->lent_blocks(), 0u);
  shell_->EndGroup();
  EXPECT_FALSE(ScratchFileOn('D'));
}

TEST_F(StreamShellTest, ATestWithoutItsBufferEndsAsACancelDoes) {
  policy_.dialog_answers = {{"C", "1"}};
  policy_.refused_loans = {2};
  policy_.cancel_on_error = false;
  Start();
  const TestOutcome outcome = shell_->RunTest("KORVA STREAM127").outcome;
  EXPECT_TRUE(outcome.cancelled);
  ASSERT_EQ(policy_.errors_seen.size(), 1u);
  EXPECT_EQ(policy_.errors_seen[0], "No memory was lent for the write buffer");
  EXPECT_TRUE(policy_.dialogs_seen.empty());
  EXPECT_TRUE(shell_->results().items().empty());
  EXPECT_EQ(shell_->lent_blocks(), 0u);
  EXPECT_EQ(StepReplyIds().back(), MSG_DONE);
}

TEST_F(StreamShellTest, ACancelInPassThreeDeletesTheFileAndTheNextTestStartsAfresh) {
  policy_.dialog_answers = {{"C", "1"}};
  // Strings, then 18 replies a pass: request 45 lies in pass 3, after its first timing.
  policy_.cancel_before_request = 45;
  Start();
  const TestOutcome cancelled = shell_->RunTest("KORVA STREAM106").outcome;
  EXPECT_TRUE(cancelled.cancelled);
  EXPECT_NE(Item("KORVA STREAM118"), nullptr);  // pass 3's sequential read
  EXPECT_EQ(Item("KORVA STREAM119"), nullptr);
  const auto replies = StepReplies();
  const std::vector<int16_t> tail{MSG_FREE_MEMORY, MSG_FREE_MEMORY, MSG_STATUS, MSG_STATUS, MSG_STATUS, MSG_DONE};
  const auto ids = StepReplyIds();
  EXPECT_EQ(std::vector<int16_t>(ids.end() - 6, ids.end()), tail);
  EXPECT_EQ(replies[replies.size() - 3].text, "Cancelling the test...");
  EXPECT_FALSE(ScratchFileOn('C'));
  EXPECT_EQ(shell_->lent_blocks(), 0u);

  policy_.cancel_before_request = 0;
  shell_->ClearTranscript();
  EXPECT_TRUE(shell_->RunTest("KORVA STREAM127").outcome.Succeeded());
  EXPECT_EQ(StepReplies()[0].text, "256 KB file, 200-byte records, repetition 1 of 1");
  EXPECT_EQ(fs::file_size(Dir('C') + "/STREAM.TST"), 256u << 10);
  EXPECT_EQ(policy_.dialogs_seen.size(), 1u);  // the values stay accepted
}

TEST_F(StreamShellTest, EndOfGroupRearmsTheDialogWithTheDefaults) {
  policy_.dialog_answers = {{"D", "2"}};
  Start();
  EXPECT_TRUE(shell_->RunTest("KORVA STREAM127").outcome.Succeeded());
  EXPECT_TRUE(shell_->RunTest("KORVA STREAM127").outcome.Succeeded());
  EXPECT_EQ(policy_.dialogs_seen.size(), 1u);
  EXPECT_EQ(Item("KORVA STREAM129")->interim.size(), 4u);  // two tests of two repetitions
  shell_->EndGroup();
  EXPECT_FALSE(ScratchFileOn('D'));
  EXPECT_TRUE(fs::is_empty(Dir('D')));

  policy_.dialog_answers = {{"C", "1"}};
  EXPECT_TRUE(shell_->RunTest("KORVA STREAM127").outcome.Succeeded());
  ASSERT_EQ(policy_.dialogs_seen.size(), 2u);
  EXPECT_EQ(policy_.dialogs_seen[1].fields[0].value, "C");
  EXPECT_EQ(policy_.dialogs_seen[1].fields[1].value, "1");
}

TEST_F(StreamShellTest, VerifyingTheParametersDeletesALeftoverScratchFile) {
  policy_.dialog_answers = {{"C", "1"}};
  policy_.cancel_before_request = 7;  // right after the dialog
  Start();
  std::ofstream(Dir('C') + "/STREAM.TST") << "left by a killed run";
  EXPECT_TRUE(shell_->RunTest("KORVA STREAM127").outcome.cancelled);
  EXPECT_FALSE(ScratchFileOn('C'));
}

TEST_F(StreamShellTest, InvalidAndVanishedDrivesAreRefused) {
  policy_.dialog_answers = {{"Q", "1"}, {"d", "1"}, {"C", "1"}};
  Start();
  fs::remove_all(Dir('D'));
  EXPECT_TRUE(shell_->RunTest("KORVA STREAM127").outcome.Succeeded());
  ASSERT_EQ(policy_.dialogs_seen.size(), 3u);
  EXPECT_EQ(policy_.dialogs_seen[1].message, "Not a valid drive");
  EXPECT_EQ(policy_.dialogs_seen[2].message, "Not a valid drive");  // D: is not ready
  EXPECT_EQ(shell_->data().CritErr.Flag, 0);  // the module cleared it
  EXPECT_EQ(shell_->data().CritErr.Code, 2);
}

// The module's own copy of the loader reads the file the shell opened, wherever the
// current directory is and whatever the file is called.
TEST_F(StreamShellTest, TheModuleReadsTheLanguageFileTheShellLoaded) {
  policy_.dialog_answers = {{"C", "1"}};
  Start();
  const fs::path dir = fs::path(testing::TempDir()) / "stream-language-test";
  fs::create_directories(dir);
  fs::copy_file(Machine::ProgramDirectory() + "/VOXSTR.LNG", dir / "other.lng", fs::copy_options::overwrite_existing);
  ASSERT_TRUE(strings_->Open((dir / "other.lng").string()));
  const fs::path saved = fs::current_path();
  fs::current_path(dir);
  EXPECT_TRUE(shell_->RunTest("KORVA STREAM127").outcome.Succeeded());
  // The test-string object now holds another module: the module loads its own again.
  ASSERT_TRUE(strings_->LoadTestModule(5));
  shell_->ClearTranscript();
  EXPECT_TRUE(shell_->RunTest("KORVA STREAM127").outcome.Succeeded());
  fs::current_path(saved);
  EXPECT_EQ(StepReplies()[0].text, "256 KB file, 200-byte records, repetition 1 of 1");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vt::stream
