#include "shell/run/run_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/dos/created_files.h"
#include "platform/dos/program_exec.h"
#include "platform/host_thread.h"
#include "platform/ownership/machine_ownership.h"
#include "platform/time/machine_wait.h"

namespace vt {
namespace {

// The handler only counts and writes the signal's number into the pipe; the guard's
// thread does the rest outside signal context.
int g_pipe[2] = {-1, -1};
std::atomic<int> g_interrupts{0};
std::atomic<bool> g_cancel{false};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

bool Guarded(int signal) {
  for (int s : kSignals)
    if (s == signal) return true;
  return false;
}

void OnSignal(int signal) {
  if (signal == SIGINT && g_interrupts.fetch_add(1) == 0) {
    g_cancel = true;
    machine_wait::Cancel();  // a seek or delay of the machine ends now
    return;
  }
  const unsigned char byte = uint8_t(signal);
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
}

void Say(const std::string& text) { [[maybe_unused]] const ssize_t n = write(2, text.data(), text.size()); }

}  // namespace

RunGuard::RunGuard() {
  if (pipe2(g_pipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot make the signal pipe");
  g_interrupts = 0;
  g_cancel = false;
  watcher_ = std::thread([this] {
    LeaveDescriptorTable({g_pipe[0]});
    Watch();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaction(s, &action, nullptr);
}

RunGuard::~RunGuard() {
  for (int s : kSignals) signal(s, SIG_DFL);
  const unsigned char stop = 0;
  [[maybe_unused]] const ssize_t n = write(g_pipe[1], &stop, 1);
  watcher_.join();
  close(g_pipe[0]);
  close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
}

bool RunGuard::CancelRequested() const { return g_cancel; }
void RunGuard::StartTest() {
  g_cancel = false;
  g_interrupts = 0;
  created_files::Clear();
  machine_wait::Resume();
}

void RunGuard::SetResultKeeper(std::function<void()> keep) {
  std::lock_guard lock(mutex_);
  keep_ = std::move(keep);
}

void RunGuard::Watch() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = read(g_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == 0) return;
    if (Guarded(byte)) EndShell(byte);
  }
}

void RunGuard::EndShell(int signal) {
  // The lock is taken before the child is ended and held to the end: the main thread,
  // whose test the kill ends, must not record it and write the result files before or
  // after the keeper.
  std::lock_guard lock(mutex_);
  ProgramExec::EndRunningChild();
  Say(std::string("\nvantor: ended by ") + (signal == SIGINT ? std::string("a second Ctrl-C") : "SIG" + std::string(sigabbrev_np(signal))) +
      "; the running test is lost\n");
  created_files::RemoveNow();
  try {
    if (keep_) keep_();
  } catch (const std::exception& e) {
    Say(std::string("vantor: ") + e.what() + "\n");
  }
  MachineOwnership::RemoveScratchNow();
  _exit(128 + signal);
}

}  // namespace vt
