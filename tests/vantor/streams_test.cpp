// vantor started the way a careless shell or a hostile directory starts it: closed
// descriptors, a reader that leaves, its own output named as a result file, special
// files for inputs, a file size limit. It ends with a message, waits on nothing and
// leaves no half-made file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "vantor_process.h"

namespace vt::testing_vantor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The run files in the results directory: their number of tests, by name.
std::vector<size_t> SavedTestCounts(const TempDir& dir) {
  std::vector<size_t> counts;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir.path() / "vantor" / "results", ec))
    counts.push_back(nlohmann::json::parse(Slurp(e.path()))["tests"].size());
  return counts;
}

bool HasFile(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec))
    if (e.path().filename() == name) return true;
  return false;
}

TEST(StreamsTest, ClosedInputAndOutputStayClosedToTheRun) {
  TempDir dir("vantor-closed");
  const fs::path tmp = dir.path() / "tmp";
  fs::create_directories(tmp);
  dir.Write("virtual.toml", kVirtualClock);
  VantorProcess v({"run", "ALUSET007", "--quick", "--machine", "virtual.toml"}, dir.path(), tmp.string(),
                  ProcessSetup::Closed());
  EXPECT_EQ(v.Wait(), 0) << v.Err();
  EXPECT_EQ(SavedTestCounts(dir), std::vector<size_t>{1});
  EXPECT_TRUE(fs::is_empty(tmp));
}

TEST(StreamsTest, ItsOwnOutputAsResultFileOrPageGetsThemAfterTheLines) {
  TempDir dir("vantor-own-output");
  dir.Write("virtual.toml", kVirtualClock);
  const fs::path out = dir.path() / "o.txt";
  VantorProcess v({"run", "ALUSET007", "--quick", "--machine", "virtual.toml", "--json", "/dev/stdout"}, dir.path(),
                  "", ProcessSetup::IntoFile(out.string()));
  ASSERT_EQ(v.Wait(), 0) << v.Err();
  const std::string text = Slurp(out);
  const size_t json = text.find("{\n");
  ASSERT_NE(json, std::string::npos) << text;
  EXPECT_LT(text.find("Test 1 of 1"), json) << text;
  EXPECT_NE(text.find("\"complete\": true", json), std::string::npos) << text;
  EXPECT_NE(text.find("All tests produced their results", json), std::string::npos) << text;
  // A report to the output is the output's too.
  const fs::path page = dir.path() / "page.html";
  dir.Write("o.json", text.substr(json, text.find("\n}\n", json) + 3 - json));
  VantorProcess report({"report", "o.json", "--html", "/dev/stdout"}, dir.path(), "",
                       ProcessSetup::IntoFile(page.string()));
  ASSERT_EQ(report.Wait(), 0) << report.Err();
  const std::string html = Slurp(page);
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << html.substr(0, 200);
  EXPECT_NE(html.find("</html>\nReport written to /dev/stdout"), std::string::npos) << html.substr(html.size() - 200);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names.size(), 5u) << "vantor, o.txt, o.json, page.html, virtual.toml and nothing else";
}

// A reader that leaves (`| head`) ends the run as SIGTERM does: the finished tests
// are kept, the scratch directory goes, and the status says SIGPIPE.
TEST(StreamsTest, AReaderThatLeavesEndsTheRunKeepingTheFinishedTests) {
  TempDir dir("vantor-sigpipe");
  const fs::path tmp = dir.path() / "tmp";
  fs::create_directories(tmp);
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  VantorProcess v({"run", "ALUSET008", "STREAM001", "--quick", "--set", "Reps=1"}, dir.path(), tmp.string(),
                  ProcessSetup::Onto(ends[1]));
  close(ends[1]);
  std::string seen;
  char buffer[256];
  ssize_t n = 0;
  while (seen.find("STREAM001") == std::string::npos && (n = read(ends[0], buffer, sizeof buffer)) > 0)
    seen.append(buffer, size_t(n));
  ASSERT_TRUE(WaitUntil([&] { return HasFile(tmp, "STREAM.TST"); }, 30s)) << v.Err();
  close(ends[0]);
  EXPECT_EQ(v.Wait(), 128 + SIGPIPE) << v.Err();
  EXPECT_NE(v.Err().find("ended by SIGPIPE"), std::string::npos) << v.Err();
  EXPECT_EQ(SavedTestCounts(dir), std::vector<size_t>{1});
  EXPECT_TRUE(fs::is_empty(tmp));
}

// Ended before its first test is over, a run leaves no result file; ended by a signal
// during a test, it leaves no file that test made on a drive of its own.
class EndedDuringTheFirstTest : public testing::TestWithParam<int> {};

TEST_P(EndedDuringTheFirstTest, LeavesNoResultFileAndNoScratchFile) {
  TempDir dir("vantor-first-" + std::to_string(GetParam()));
  const fs::path drive = dir.path() / "drive";
  fs::create_directories(drive);
  dir.Write("drive.toml", "[[drive]]\nletter = \"C\"\npath = \"drive\"\n");
  VantorProcess v({"run", "STREAM001", "--quick", "--set", "Reps=1", "--machine", "drive.toml"}, dir.path());
  ASSERT_TRUE(WaitUntil([&] { return HasFile(drive, "STREAM.TST"); }, 30s)) << v.Err();
  kill(v.pid(), GetParam());
  EXPECT_EQ(v.Wait(), 128 + GetParam());
  EXPECT_EQ(SavedTestCounts(dir), std::vector<size_t>{});
  if (GetParam() != SIGKILL) {
    EXPECT_FALSE(HasFile(drive, "STREAM.TST"));
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedDuringTheFirstTest, testing::Values(SIGTERM, SIGPIPE, SIGKILL),
                         [](const auto& info) { return std::string("SIG") + sigabbrev_np(info.param); });

// Inputs that are no regular file are refused at once, whatever they are.
TEST(StreamsTest, InputsThatAreNoRegularFileAreRefusedWithoutWaiting) {
  TempDir dir("vantor-special-inputs");
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  dir.Write("com1.toml", "[machine]\nclock = \"virtual\"\ncom1 = \"file\"\ncom1_file = \"fifo\"\n");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;
  } cases[] = {
      {{"run", "ALUSET008", "--machine", "/dev/zero"}, 2, "/dev/zero: a character device, not a regular file"},
      {{"run", "ALUSET008", "--machine", "fifo"}, 2, "fifo: a FIFO, not a regular file"},
      {{"list", "--lang", "fifo"}, 2, "(fifo: a FIFO, not a regular file)"},
      {{"list", "--lang", "/tmp"}, 2, "(/tmp: a directory, not a regular file)"},
      {{"run", "ALUSET008", "--quick", "--machine", "com1.toml"}, 0, "COM1: cannot open fifo: a FIFO"},
  };
  for (const auto& c : cases) {
    VantorProcess v(c.args, dir.path());
    const bool ended = WaitUntil([&] { return !Runs(v.pid()); }, 60s);
    ASSERT_TRUE(ended) << c.args.back() << " waits";
    EXPECT_EQ(v.Wait(), c.status) << v.Err();
    EXPECT_NE(v.Err().find(c.says), std::string::npos) << v.Err();
  }
}

// A FIFO named as the language file of the current directory is passed over.
TEST(StreamsTest, AFifoNamedAsTheLanguageFileHereIsPassedOver) {
  TempDir dir("vantor-fifo-language");
  ASSERT_EQ(mkfifo((dir.path() / "VOXSTR.LNG").c_str(), 0600), 0);
  VantorProcess v({"list", "ALUSET"}, dir.path());
  ASSERT_TRUE(WaitUntil([&] { return !Runs(v.pid()); }, 60s)) << "waits on the FIFO";
  EXPECT_EQ(v.Wait(), 0) << v.Err();
  EXPECT_NE(v.Out().find("KORVA ALUSET007"), std::string::npos) << v.Out();
}

// Below the size of the machine's memory file, the file size limit is told, not died of.
TEST(StreamsTest, AFileSizeLimitBelowTheMachineIsTold) {
  TempDir dir("vantor-fsize");
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit low = old;
  low.rlim_cur = 4u << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  VantorProcess v({"list"}, dir.path());
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(v.Wait(), 2);
  EXPECT_NE(v.Err().find("larger than the file size limit (ulimit -f)"), std::string::npos) << v.Err();
}

}  // namespace
}  // namespace vt::testing_vantor
