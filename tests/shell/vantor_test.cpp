// The vantor program run as a user runs it: result files checked before the first test
// and kept through a kill, and the commands that read them back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/machine.h"
#include "tests/support/temp_dir.h"

namespace vt {
namespace {
namespace fs = std::filesystem;

class VantorTest : public TempDir {
 protected:

  // Starts vantor with `args` (its output in out.txt); the results directory is ours.
  pid_t Start(std::vector<std::string> args) {
    args.insert(args.begin(), Machine::ProgramDirectory() + "/vantor");
    const std::string out = (dir_ / "out.txt").string();
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      dup2(fd, 2);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      setenv("XDG_DATA_HOME", dir_.c_str(), 1);
      setenv("TMPDIR", dir_.c_str(), 1);  // a killed shell's scratch directory goes with ours
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }
  int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  int Run(std::vector<std::string> args) { return Wait(Start(std::move(args))); }
  std::string Output() const { return Read(dir_ / "out.txt"); }
  std::vector<fs::path> ResultFiles() const {
    std::vector<fs::path> files;
    std::error_code ec;  // none yet before the shell makes the directory
    for (const auto& e : fs::directory_iterator(dir_ / "vantor" / "results", ec)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
  }
  static nlohmann::json Parse(const fs::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in, nullptr, false);
  }
  std::vector<std::string> Common() const { return {"--quick", "--lang", VT_LANGUAGE_FILE}; }
  std::vector<std::string> RunArgs(std::vector<std::string> more) const {
    std::vector<std::string> args{"run"};
    args.insert(args.end(), more.begin(), more.end());
    for (const auto& c : Common()) args.push_back(c);
    return args;
  }
};

TEST_F(VantorTest, AResultPathThatCannotBeWrittenEndsTheRunBeforeItsFirstTest) {
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {"/proc/version", "cannot create a file in /proc"},
      {(dir_ / "no" / "such" / "dir.json").string(), "No such file or directory"},
      {dir_.string(), "not a regular file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(RunArgs({"TSTMOD003", "--json", c.path})), 2) << c.path;
    const std::string out = Output();
    EXPECT_NE(out.find("Cannot write the result file " + c.path + ": "), std::string::npos) << out;
    EXPECT_NE(out.find(c.reason), std::string::npos) << out;
    EXPECT_EQ(out.find("Test 1 of"), std::string::npos) << out;  // nothing ran
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
}

// The default results directory is made on the first run; one the user names must exist.
TEST_F(VantorTest, AMissingResultsDirectoryThatWasAskedForEndsTheRunBeforeItsFirstTest) {
  const fs::path asked = dir_ / "no" / "such";
  EXPECT_EQ(Run(RunArgs({"TSTMOD003", "--results", asked.string()})), 2);
  const std::string out = Output();
  EXPECT_NE(out.find("Cannot write the result file " + asked.string() + "/"), std::string::npos) << out;
  EXPECT_EQ(out.find("Test 1 of"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_F(VantorTest, ARunLeavesItsResultFileInTheResultsDirectoryAndWhereAsked) {
  const fs::path asked = dir_ / "asked.json";
  Run(RunArgs({"TSTMOD002", "TSTMOD003", "--runs", "2", "--json", asked.string()}));
  const auto files = ResultFiles();
  ASSERT_EQ(files.size(), 1u) << Output();
  const auto doc = Parse(files[0]);
  ASSERT_FALSE(doc.is_discarded());
  EXPECT_EQ(doc, Parse(asked));
  EXPECT_TRUE(doc["metadata"]["complete"]);
  EXPECT_EQ(doc["metadata"]["mode"], "quick");
  EXPECT_EQ(doc["metadata"]["runs"], 2);
  EXPECT_FALSE(doc["metadata"]["host"]["drives"][0]["filesystem"].get<std::string>().empty());
  EXPECT_EQ(doc["tests"].size(), 4u);
  EXPECT_EQ(doc["tests"][3]["run"], 2);
  EXPECT_TRUE(doc["tests"][3]["duration_s"].is_number());
  EXPECT_NE(Output().find("Test 4 of 4"), std::string::npos) << Output();
  // Looking back: the list, a comparison and a report of the run and itself.
  EXPECT_EQ(Run({"results", "--lang", VT_LANGUAGE_FILE}), 0);
  EXPECT_NE(Output().find(files[0].filename().string()), std::string::npos) << Output();
  EXPECT_EQ(Run({"compare", files[0].string(), asked.string(), "--lang", VT_LANGUAGE_FILE}), 0) << Output();
  EXPECT_NE(Output().find("1.000"), std::string::npos) << Output();
  const fs::path html = dir_ / "report.html";
  EXPECT_EQ(Run({"report", files[0].string(), asked.string(), "--html", html.string(), "--lang", VT_LANGUAGE_FILE}), 0);
  EXPECT_TRUE(fs::file_size(html) > 0);
  EXPECT_EQ(Run({"compare", files[0].string(), html.string(), "--lang", VT_LANGUAGE_FILE}), 2);
  EXPECT_NE(Output().find("is not a result file"), std::string::npos) << Output();
}

TEST_F(VantorTest, AKilledRunLeavesAValidFileWithTheTestsItHadFinished) {
  const pid_t pid = Start(RunArgs({"TSTMOD003", "--runs", "200"}));
  // Wait until a few tests are in the file, then kill the shell without warning.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  size_t finished = 0;
  while (finished < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (const auto& f : ResultFiles()) {
      const auto doc = Parse(f);
      if (f.extension() == ".json" && !doc.is_discarded()) finished = doc["tests"].size();
    }
  }
  kill(pid, SIGKILL);
  EXPECT_EQ(Wait(pid), -SIGKILL);
  ASSERT_GE(finished, 3u) << Output();
  fs::path file;
  for (const auto& f : ResultFiles())
    if (f.extension() == ".json") file = f;
  const auto doc = Parse(file);
  ASSERT_FALSE(doc.is_discarded());
  EXPECT_FALSE(doc["metadata"]["complete"]);
  EXPECT_GE(doc["tests"].size(), finished);
  EXPECT_LT(doc["tests"].size(), 200u);
  EXPECT_EQ(doc["results"].size(), doc["tests"].size());
}

TEST_F(VantorTest, AResultFileThatCannotBeRewrittenEndsTheRunWithTheReason) {
  const fs::path sub = dir_ / "sub";
  fs::create_directories(sub);
  const pid_t pid = Start(RunArgs({"TSTMOD003", "--runs", "200", "--json", (sub / "out.json").string()}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(sub / "out.json") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  fs::remove_all(sub);  // the next rewrite finds no directory
  EXPECT_EQ(Wait(pid), 2);
  const std::string out = Output();
  EXPECT_NE(out.find("Cannot write the result file " + (sub / "out.json").string() +
                     ": cannot create a file in " + sub.string() + ": No such file or directory"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Test 200 of 200"), std::string::npos);
}

}  // namespace
}  // namespace vt
