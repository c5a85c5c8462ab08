#include "platform/host_thread.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace vt {

void LeaveDescriptorTable(std::initializer_list<int> keep) {
  sigset_t asynchronous;
  sigfillset(&asynchronous);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&asynchronous, fault);
  pthread_sigmask(SIG_BLOCK, &asynchronous, nullptr);
  if (::unshare(CLONE_FILES) != 0) return;
  // The thread's copy holds a reference to every file open now: dropped at once, so
  // closing a file in the program still releases it.
  std::vector<int> kept(keep);
  std::sort(kept.begin(), kept.end());
  unsigned first = 3;
  for (int fd : kept) {
    if (fd < int(first)) continue;
    if (unsigned(fd) > first) ::close_range(first, unsigned(fd) - 1, 0);
    first = unsigned(fd) + 1;
  }
  ::close_range(first, ~0u, 0);
}

}  // namespace vt
