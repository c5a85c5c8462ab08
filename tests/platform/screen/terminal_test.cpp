// The terminal view and keyboard on real descriptors: a pipe stands for the terminal's
// output, a pseudo-terminal for its input.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

#include "platform/devices/keyboard.h"
#include "platform/screen/terminal_keyboard.h"
#include "platform/screen/text_screen_view.h"
#include "tests/platform/screen/small_screen.h"

namespace vt {
namespace {

constexpr char kEnter[] = "\x1b[?1049h";
constexpr char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

std::string ReadAll(int fd) {
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
  return out;
}

TextSnapshot Hello() { return SmallScreen(5, 1, "Hello"); }

TEST(TextScreenViewTest, DrawsOnTheAlternateScreenAndGivesTheTerminalBack) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  {
    TextScreenView view;
    view.Start(Hello, TextScreenView::Options{pipe_fds[1], 30});
    EXPECT_TRUE(TextScreenView::ShowingScreen());
    view.Stop();
    EXPECT_FALSE(TextScreenView::ShowingScreen());
  }
  close(pipe_fds[1]);
  const std::string out = ReadAll(pipe_fds[0]);
  close(pipe_fds[0]);
  EXPECT_EQ(out.rfind(kEnter, 0), 0u);
  EXPECT_NE(out.find("Hello"), std::string::npos);
  ASSERT_GE(out.size(), std::strlen(kLeave));
  EXPECT_EQ(out.substr(out.size() - std::strlen(kLeave)), kLeave);
}

TEST(TextScreenViewTest, ASignalGivesTheTerminalBackBeforeTheProgramEnds) {
  for (int sig : {SIGTERM, SIGSEGV}) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(pipe_fds[0]);
      TextScreenView view;
      view.Start(Hello, TextScreenView::Options{pipe_fds[1], 30});
      usleep(50'000);
      raise(sig);
      _exit(0);
    }
    close(pipe_fds[1]);
    const std::string out = ReadAll(pipe_fds[0]);
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig;
    ASSERT_GE(out.size(), std::strlen(kLeave)) << sig;
    EXPECT_EQ(out.substr(out.size() - std::strlen(kLeave)), kLeave) << sig;
  }
}

// A program that handles Ctrl-C itself (the shell cancels the running test) still gets
// its handler called, with the terminal given back first, and can show a view again.
TEST(TextScreenViewTest, CtrlCReachesTheProgramsOwnHandlerAfterTheTerminalIsBack) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_fds[0]);
    static volatile sig_atomic_t interrupted = 0;
    signal(SIGINT, [](int) { interrupted = 1; });
    TextScreenView view;
    view.Start(Hello, TextScreenView::Options{pipe_fds[1], 30});
    usleep(50'000);  // the first frame drawn; later ones send nothing
    raise(SIGINT);
    view.Stop();
    const char marker[] = "|after|";
    if (write(pipe_fds[1], marker, sizeof marker - 1) < 0) _exit(3);
    view.Start(Hello, TextScreenView::Options{pipe_fds[1], 30});
    view.Stop();
    _exit(interrupted ? 0 : 2);
  }
  close(pipe_fds[1]);
  const std::string out = ReadAll(pipe_fds[0]);
  close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the program's handler ran";
  const size_t after = out.find("|after|");
  ASSERT_NE(after, std::string::npos);
  const std::string first = out.substr(0, after);
  EXPECT_EQ(first.substr(first.size() - std::strlen(kLeave)), kLeave);
  EXPECT_EQ(first.find(kLeave), first.size() - std::strlen(kLeave)) << "given back once, by the signal";
  EXPECT_NE(out.find("Hello", after), std::string::npos) << "the second view draws";
  EXPECT_EQ(out.substr(out.size() - std::strlen(kLeave)), kLeave);
}

// Ctrl-Z stops the program with the terminal given back (line mode, normal screen);
// going on in the foreground takes it again and draws the whole screen.
TEST(TextScreenViewTest, AStopGivesTheTerminalBackAndGoingOnTakesItAgain) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);  // a job of its own, whose parent is outside it: it can be stopped
    close(pipe_fds[0]);
    Keyboard keyboard;
    TerminalKeyboard reader;
    if (!reader.Start(keyboard, slave)) _exit(2);
    TextScreenView view;
    view.Start(Hello, TextScreenView::Options{pipe_fds[1], 30});
    for (;;) pause();
  }
  close(pipe_fds[1]);
  fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  std::string out;
  auto read_until = [&](const std::string& text, size_t from) {
    for (int i = 0; i < 300; ++i) {
      char buffer[4096];
      for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
      if (out.find(text, from) != std::string::npos) return true;
      usleep(10'000);
    }
    return false;
  };
  auto line_mode = [&] {
    termios now{};
    tcgetattr(slave, &now);
    return (now.c_lflag & ICANON) != 0;
  };
  ASSERT_TRUE(read_until("Hello", 0));
  EXPECT_FALSE(line_mode());
  kill(child, SIGTSTP);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  EXPECT_TRUE(WIFSTOPPED(status));
  EXPECT_TRUE(line_mode()) << "stopped with the terminal raw";
  EXPECT_TRUE(read_until(kLeave, 0)) << "stopped on the alternate screen";
  const size_t stopped_at = out.size();
  kill(child, SIGCONT);
  EXPECT_TRUE(read_until(kEnter, stopped_at));
  EXPECT_TRUE(read_until("Hello", stopped_at)) << "the whole screen drawn again";
  EXPECT_FALSE(line_mode());
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  close(pipe_fds[0]);
  close(slave);
  close(master);
}

TEST(TerminalKeyboardTest, RawModeDeliversEachKeyAndStopPutsTheModeBack) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);

  Keyboard keyboard;
  TerminalKeyboard reader;
  ASSERT_TRUE(reader.Start(keyboard, slave));
  // No Enter: in line mode these would wait; Esc alone becomes the key once it is quiet.
  ASSERT_EQ(write(master, "\x1bn", 2), 2);
  ASSERT_TRUE(keyboard.WaitPending(std::chrono::seconds(5)));
  EXPECT_EQ(keyboard.Take(), 0x011B);
  ASSERT_TRUE(keyboard.WaitPending(std::chrono::seconds(5)));
  EXPECT_EQ(keyboard.Take(), 0x316E);
  ASSERT_EQ(write(master, "\x1b", 1), 1);
  ASSERT_TRUE(keyboard.WaitPending(std::chrono::seconds(5)));
  EXPECT_EQ(keyboard.Take(), 0x011B);
  pollfd echo{master, POLLIN, 0};
  EXPECT_EQ(poll(&echo, 1, 0), 0) << "nothing echoed";
  reader.Stop();

  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  close(slave);
  close(master);
}

}  // namespace
}  // namespace vt
