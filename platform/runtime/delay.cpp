#include "platform/runtime/delay.h"

#include <time.h>

#include <cerrno>

#include "platform/machine.h"

namespace vt::rt {

void Delay(uint32_t milliseconds) {
  Machine& machine = Machine::Current();
  if (machine.clock().IsVirtual()) {
    machine.AdvanceClock(uint64_t(milliseconds) * MachineClock::kPitHz / 1000);
    return;
  }
  timespec remaining{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

}  // namespace vt::rt
