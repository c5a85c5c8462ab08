// What is left when vantor is killed: no process of its machine, no scratch file, and
// the results of the tests that had finished.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>
#include <nlohmann/json.hpp>

#include "vantor_process.h"

namespace vt::testing_vantor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(KillTest, SigkillDuringAChildLeavesNoProcessOfTheMachine) {
  TempDir dir("vantor-sigkill");
  VantorProcess v({"run", "ALUSET001"}, dir.path(), dir.path().string());
  std::vector<pid_t> children;
  ASSERT_TRUE(WaitUntil([&] { return !(children = ChildrenOf(v.pid())).empty(); }, 20s)) << v.Err();
  kill(v.pid(), SIGKILL);
  EXPECT_EQ(v.Wait(), 128 + SIGKILL);
  for (pid_t child : children) EXPECT_TRUE(WaitUntil([&] { return !Runs(child); }, 2s)) << "child " << child;
}

// The child's clock goes on while the owner's threads stand still: the mix child ends
// its timed run with vantor stopped.
TEST(KillTest, AChildsClockDoesNotStopWithTheOwner) {
  TempDir dir("vantor-sigstop");
  VantorProcess v({"run", "ALUSET001", "--quick"}, dir.path(), dir.path().string());
  std::vector<pid_t> children;
  ASSERT_TRUE(WaitUntil([&] { return !(children = ChildrenOf(v.pid())).empty(); }, 20s)) << v.Err();
  kill(v.pid(), SIGSTOP);
  for (pid_t child : children) EXPECT_TRUE(WaitUntil([&] { return !Runs(child); }, 10s)) << "child " << child;
  kill(v.pid(), SIGCONT);
  EXPECT_EQ(v.Wait(), 0) << v.Err();
}

// A Ctrl-C cancels the test that runs; one in a later test cancels that test too
// instead of counting as the second Ctrl-C that ends the shell.
TEST(InterruptTest, EachTestsFirstCtrlCCancelsThatTest) {
  TempDir dir("vantor-sigint");
  VantorProcess v({"run", "STREAM106", "STREAM127", "--quick", "--set", "Reps=1", "--json", "out.json"}, dir.path(),
                  dir.path().string());
  auto started = [&](const char* test) {
    const std::string out = v.Out();
    const size_t at = out.find(std::string("KORVA ") + test);
    return at != std::string::npos && out.find("repetition 1 of 1", at) != std::string::npos;
  };
  ASSERT_TRUE(WaitUntil([&] { return started("STREAM106"); }, 60s)) << v.Out() << v.Err();
  kill(v.pid(), SIGINT);
  ASSERT_TRUE(WaitUntil([&] { return started("STREAM127"); }, 60s)) << v.Out() << v.Err();
  kill(v.pid(), SIGINT);
  EXPECT_EQ(v.Wait(), 1) << v.Err();
  const auto results = nlohmann::json::parse(std::ifstream(dir.path() / "out.json"));
  ASSERT_EQ(results["tests"].size(), 2u) << results.dump();
  for (const auto& t : results["tests"]) EXPECT_TRUE(t["cancelled"]) << t.dump();
}

// A Ctrl-C ends a pass of modelled seeks of a second each (17 minutes) at once.
TEST(InterruptTest, ACtrlCCancelsTheTestDuringALongModelledSeek) {
  TempDir dir("vantor-sigint-seek");
  const std::string profile = dir.Write("slow.toml",
                                        "[[disk]]\ntrack_to_track_us = 1000000\naverage_us = 1000000\n"
                                        "full_stroke_us = 1000000\n");
  VantorProcess v({"run", "SEEKER001", "--machine", profile, "--set", "Disk=1", "--set", "Reps=1", "--json", "out.json"},
                  dir.path(), dir.path().string());
  ASSERT_TRUE(WaitUntil([&] { return v.Out().find(": pass 1 of 1") != std::string::npos; }, 30s)) << v.Out() << v.Err();
  std::this_thread::sleep_for(1500ms);  // into the seeks
  kill(v.pid(), SIGINT);
  const bool ended = WaitUntil([&] { return !Runs(v.pid()); }, 10s);
  if (!ended) kill(v.pid(), SIGKILL);
  ASSERT_TRUE(ended) << "still seeking 10 s after the Ctrl-C";
  EXPECT_EQ(v.Wait(), 1) << v.Err();
  const auto results = nlohmann::json::parse(std::ifstream(dir.path() / "out.json"));
  ASSERT_EQ(results["tests"].size(), 1u) << results.dump();
  EXPECT_TRUE(results["tests"][0]["cancelled"]) << results.dump();
}

// SIGTERM and SIGHUP end the shell at once, as a second Ctrl-C does.
class EndingSignalTest : public testing::TestWithParam<int> {};

TEST_P(EndingSignalTest, DuringStreamKeepsTheFinishedTestsAndLeavesNoScratchFile) {
  TempDir dir("vantor-signal-" + std::to_string(GetParam()));
  const fs::path tmp = dir.path() / "tmp";
  fs::create_directories(tmp);
  VantorProcess v({"run", "ALUSET008", "STREAM001", "--quick", "--set", "Reps=1", "--json", "out.json"},
                  dir.path(), tmp.string());
  auto scratch_file = [&] {
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(tmp, ec))
      if (e.path().filename() == "STREAM.TST") return true;
    return false;
  };
  ASSERT_TRUE(WaitUntil(scratch_file, 30s)) << v.Err();
  kill(v.pid(), GetParam());
  EXPECT_EQ(v.Wait(), 128 + GetParam());
  EXPECT_NE(v.Err().find(std::string("ended by SIG") + sigabbrev_np(GetParam())), std::string::npos) << v.Err();
  EXPECT_TRUE(fs::is_empty(tmp)) << "the scratch directory is left";
  EXPECT_NE(v.Out().find("KORVA ALUSET008  Prime number sieve"), std::string::npos) << v.Out();
  // The summary names the test that was lost instead of saying that all produced theirs.
  EXPECT_NE(v.Out().find("Tests without their results: STREAM001\n"), std::string::npos) << v.Out();
  const auto results = nlohmann::json::parse(std::ifstream(dir.path() / "out.json"));
  ASSERT_EQ(results["results"].size(), 1u) << results.dump();
  EXPECT_EQ(results["results"][0]["id"], "KORVA ALUSET008");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest, testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string("SIG") + sigabbrev_np(info.param); });

}  // namespace
}  // namespace vt::testing_vantor
