#include "platform/screen/terminal_restore.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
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
volatile sig_atomic_t g_input_fd = -1;
char g_reset[128];
volatile sig_atomic_t g_reset_length = 0;
volatile sig_atomic_t g_output_fd = -1;
std::atomic<bool> g_restored{false};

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
    std::atexit(RestoreNow);
  });
}

}  // namespace

void SaveInputMode(int fd, const termios& mode) {
  Install();
  g_restored = false;
  g_mode = mode;
  g_input_fd = fd;
}

void ClearInputMode() { g_input_fd = -1; }

void SetOutputReset(int fd, const char* bytes) {
  Install();
  g_restored = false;
  g_output_fd = -1;
  const size_t n = std::min(std::strlen(bytes), sizeof(g_reset) - 1);
  std::memcpy(g_reset, bytes, n);
  g_reset_length = sig_atomic_t(n);
  g_output_fd = fd;
}

void ClearOutputReset() { g_output_fd = -1; }

void RestoreNow() {
  const int out = g_output_fd;
  if (out >= 0) {
    g_output_fd = -1;
    for (ssize_t done = 0; done < g_reset_length;) {
      const ssize_t n = write(out, g_reset + done, size_t(g_reset_length - done));
      if (n <= 0) break;
      done += n;
    }
  }
  const int in = g_input_fd;
  if (in >= 0) {
    g_input_fd = -1;
    tcsetattr(in, TCSANOW, &g_mode);
  }
}

bool Restored() { return g_restored; }

}  // namespace vt::terminal_restore
