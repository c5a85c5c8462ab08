#include "platform/host_thread.h"

#include <sched.h>
#include <unistd.h>

namespace vt {

void LeaveDescriptorTable() {
  // The thread's copy holds a reference to every file open now: dropped at once, so
  // closing a file in the program still releases it.
  if (::unshare(CLONE_FILES) == 0) ::close_range(3, ~0u, 0);
}

}  // namespace vt
