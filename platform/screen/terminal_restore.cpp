#include "platform/screen/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace vt::terminal_restore {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

struct sigaction g_previous[kSignalCount];
std::once_flag g_installed;

termios g_mode;
termios g_in_use;
volatile sig_atomic_t g_input_fd = -1;
char g_reset[128];
volatile sig_atomic_t g_reset_length = 0;
char g_resume[128];
volatile sig_atomic_t g_resume_length = 0;
volatile sig_atomic_t g_output_fd = -1;
std::atomic<bool> g_restored{false};
std::atomic<bool> g_suspended{false};
std::atomic<unsigned> g_resumes{0};
struct sigaction g_previous_stop;

void WriteAll(int fd, const char* bytes, ssize_t length) {
  for (ssize_t done = 0; done < length;) {
    const ssize_t n = write(fd, bytes + done, size_t(length - done));
    if (n <= 0) break;
    done += n;
  }
}

// The terminal as the program found it, keeping what to take it again with.
void GiveBack() {
  if (g_output_fd >= 0) WriteAll(g_output_fd, g_reset, g_reset_length);
  if (g_input_fd >= 0) tcsetattr(g_input_fd, TCSANOW, &g_mode);
}

// Takes the terminal again after a stop, unless the program went on in the background
// (a terminal that is not our controlling one has no foreground to ask about).
void TakeAgain() {
  if (!g_suspended) return;
  const int fd = g_input_fd >= 0 ? g_input_fd : g_output_fd;
  if (fd >= 0) {
    const pid_t foreground = tcgetpgrp(fd);
    if (foreground >= 0 && foreground != getpgrp()) return;
  }
  if (g_input_fd >= 0) tcsetattr(g_input_fd, TCSANOW, &g_in_use);
  if (g_output_fd >= 0) WriteAll(g_output_fd, g_resume, g_resume_length);
  ++g_resumes;
  g_suspended = false;
}

void OnStop(int) {
  const int saved_errno = errno;
  if (!g_restored && (g_input_fd >= 0 || g_output_fd >= 0)) {
    g_suspended = true;
    GiveBack();
  }
  // Stop as the default action would; SIGCONT (OnContinue) goes on from here. A stop
  // that does not happen (an orphaned process group) takes the terminal again at once.
  signal(SIGTSTP, SIG_DFL);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  struct sigaction again {};
  again.sa_handler = OnStop;
  sigemptyset(&again.sa_mask);
  again.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &again, nullptr);
  TakeAgain();
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  TakeAgain();
  errno = saved_errno;
}

void Handler(int sig) {
  RestoreNow();
  g_restored = true;
  int i = 0;
  while (i < kSignalCount && kSignals[i] != sig) ++i;
  const struct sigaction& before = g_previous[i];
  const bool fatal = sig != SIGINT && sig != SIGTERM && sig != SIGHUP && sig != SIGQUIT;
  if (!fatal && !(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(sig);
    return;
  }
  if (!fatal && before.sa_handler == SIG_IGN) return;
  signal(sig, SIG_DFL);
  raise(sig);
}

void Install() {
  std::call_once(g_installed, [] {
    for (int i = 0; i < kSignalCount; ++i) {
      struct sigaction action {};
      action.sa_handler = Handler;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      sigaction(kSignals[i], &action, &g_previous[i]);
    }
    // Job control: only where stops are not ignored (a shell without it).
    sigaction(SIGTSTP, nullptr, &g_previous_stop);
    if (g_previous_stop.sa_handler != SIG_IGN) {
      struct sigaction action {};
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      action.sa_handler = OnStop;
      sigaction(SIGTSTP, &action, nullptr);
      action.sa_handler = OnContinue;
      sigaction(SIGCONT, &action, nullptr);
    }
    std::atexit(RestoreNow);
  });
}

}  // namespace

void SaveInputMode(int fd, const termios& mode, const termios& in_use) {
  Install();
  g_restored = false;
  g_input_fd = -1;
  g_mode = mode;
  g_in_use = in_use;
  g_input_fd = fd;
}

void ClearInputMode() { g_input_fd = -1; }

void SetOutputReset(int fd, const char* bytes, const char* resume) {
  Install();
  g_restored = false;
  g_output_fd = -1;
  const size_t n = std::min(std::strlen(bytes), sizeof(g_reset) - 1);
  std::memcpy(g_reset, bytes, n);
  g_reset_length = sig_atomic_t(n);
  const size_t m = std::min(std::strlen(resume), sizeof(g_resume) - 1);
  std::memcpy(g_resume, resume, m);
  g_resume_length = sig_atomic_t(m);
  g_output_fd = fd;
}

void ClearOutputReset() { g_output_fd = -1; }

void RestoreNow() {
  const int out = g_output_fd;
  if (out >= 0) {
    g_output_fd = -1;
    // Given back already by a stop that the program did not come back from.
    if (!g_suspended) WriteAll(out, g_reset, g_reset_length);
  }
  const int in = g_input_fd;
  if (in >= 0) {
    g_input_fd = -1;
    tcsetattr(in, TCSANOW, &g_mode);
  }
}

bool Restored() { return g_restored; }
bool Suspended() { return g_suspended; }
unsigned Resumes() { return g_resumes; }

}  // namespace vt::terminal_restore
