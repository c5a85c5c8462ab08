#include "platform/time/machine_wait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>

namespace vt::machine_wait {
namespace {

// The futex word: 1 while a cancel stands. Waits sleep on it with their deadline.
std::atomic<uint32_t> g_cancelled{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

long Futex(int op, uint32_t value, const timespec* until, uint32_t mask) {
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&g_cancelled), op, value, until, nullptr, mask);
}

}  // namespace

void Cancel() {
  const int saved_errno = errno;  // a signal handler leaves errno as it found it
  g_cancelled.store(1);
  Futex(FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, 0);
  errno = saved_errno;
}

void Resume() { g_cancelled.store(0); }
bool Cancelled() { return g_cancelled.load() != 0; }

bool SleepUntil(int64_t deadline_ns) {
  const timespec until{time_t(deadline_ns / 1000000000), long(deadline_ns % 1000000000)};
  while (!Cancelled()) {
    // An absolute CLOCK_MONOTONIC deadline; the wait also ends when the word changes.
    if (Futex(FUTEX_WAIT_BITSET_PRIVATE, 0, &until, FUTEX_BITSET_MATCH_ANY) != 0 && errno == ETIMEDOUT) return true;
  }
  return false;
}

}  // namespace vt::machine_wait
