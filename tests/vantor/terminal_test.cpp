// vantor on a terminal (a pseudo-terminal of 20 columns): what --set gives is not
// asked, --ask asks it, and the live lines never wrap.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "vantor_process.h"

namespace vt::testing_vantor {
namespace {

namespace fs = std::filesystem;

struct TerminalRun {
  int status = -1;  // -1: still waiting when the time was up
  std::string output;
};

// Runs vantor in `directory` on a new terminal `columns` wide; `typed` is typed at once.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const fs::path& directory, unsigned short columns,
                          const std::string& typed = "") {
  winsize size{24, columns, 0, 0};
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    std::vector<std::string> argv{std::string(VT_BIN_DIR) + "/vantor"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> ptrs;
    for (auto& a : argv) ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    setenv("XDG_DATA_HOME", fs::absolute(directory).c_str(), 1);
    if (chdir(directory.c_str()) != 0) _exit(126);
    execv(ptrs[0], ptrs.data());
    _exit(127);
  }
  TerminalRun run;
  if (pid < 0) return run;
  if (!typed.empty() && write(master, typed.data(), typed.size()) < 0) return run;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    pollfd p{master, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (poll(&p, 1, int(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO: the program ended
    run.output.append(buffer, size_t(n));
  }
  // The terminal closes as the program exits: its status follows at once.
  int w = 0;
  const bool ended = WaitUntil([&] { return waitpid(pid, &w, WNOHANG) == pid; }, std::chrono::seconds(5));
  if (ended) {
    run.status = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
  } else {
    kill(pid, SIGKILL);
    waitpid(pid, &w, 0);
  }
  close(master);
  return run;
}

size_t Characters(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

const std::vector<std::string> kStream{"run", "STREAM127", "--quick", "--machine", "virtual.toml",
                                       "--set", "Drive=C", "--set", "Reps=1"};

TEST(TerminalTest, ARunWithEveryFieldGivenAsksNothing) {
  TempDir dir("vantor-terminal");
  dir.Write("virtual.toml", "[machine]\nclock = \"virtual\"\n");
  const TerminalRun run = RunOnTerminal(kStream, dir.path(), 80);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("(empty keeps it"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Repetitions (1-10): 1"), std::string::npos) << run.output;
}

// --batch on a terminal: no field is asked (each keeps its default), and the run says
// what it is expected to take before its first test.
TEST(TerminalTest, ABatchRunAsksNothingAndSaysItsDurationFirst) {
  TempDir dir("vantor-terminal");
  dir.Write("virtual.toml", "[machine]\nclock = \"virtual\"\n");
  const TerminalRun run =
      RunOnTerminal({"run", "STREAM127", "ALUSET008", "--quick", "--machine", "virtual.toml", "--batch"}, dir.path(), 80);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("(empty keeps it"), std::string::npos) << run.output;
  const size_t expected = run.output.find("Expected duration unknown: the virtual clock moves 10000 microseconds");
  EXPECT_LT(expected, run.output.find("STREAM127  File of 256 KB")) << run.output;
}

// A live line that wrapped would take two rows, and the next redraw would leave one.
TEST(TerminalTest, TheLiveLinesFitANarrowTerminal) {
  TempDir dir("vantor-terminal-narrow");
  dir.Write("virtual.toml", "[machine]\nclock = \"virtual\"\n");
  const TerminalRun run =
      RunOnTerminal({"run", "ALUSET008", "ALUSET010", "--quick", "--machine", "virtual.toml"}, dir.path(), 20);
  ASSERT_EQ(run.status, 0) << run.output;
  // The live lines: the status line, then the progress line and the cursor back up.
  size_t live = 0;
  for (size_t up = run.output.find("\033[A"); up != std::string::npos; up = run.output.find("\033[A", up + 1)) {
    const size_t progress = run.output.rfind("\r\n", up);
    const size_t status = run.output.rfind("\r\n", progress - 1);
    ASSERT_NE(status, std::string::npos);
    std::string status_line = run.output.substr(status + 2, progress - status - 2);
    if (const size_t clear = status_line.rfind("\033[J"); clear != std::string::npos)
      status_line = status_line.substr(clear + 3);
    const std::string progress_line = run.output.substr(progress + 2, up - progress - 2);
    EXPECT_LT(Characters(status_line), 20u) << status_line;
    EXPECT_LT(Characters(progress_line), 20u) << progress_line;
    ++live;
  }
  EXPECT_GT(live, 0u);
}

TEST(TerminalTest, AskAsksTheFieldsSetGivesWithTheirValuesAsDefaults) {
  TempDir dir("vantor-terminal-ask");
  dir.Write("virtual.toml", "[machine]\nclock = \"virtual\"\n");
  auto args = kStream;
  args.push_back("--ask");
  const TerminalRun run = RunOnTerminal(args, dir.path(), 80, "\n\n");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Drive letter [C] (empty keeps it, q cancels): "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Repetitions (1-10) [1] (empty keeps it, q cancels): "), std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace vt::testing_vantor
