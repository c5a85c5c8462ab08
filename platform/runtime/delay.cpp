#include "platform/runtime/delay.h"

#include "platform/machine.h"
#include "platform/time/machine_wait.h"

namespace vt::rt {

void Delay(uint32_t milliseconds) {
  Machine& machine = Machine::Current();
  if (machine.clock().IsVirtual()) {
    machine.AdvanceClock(uint64_t(milliseconds) * MachineClock::kPitHz / 1000);
    return;
  }
  machine_wait::SleepUntil(MachineClock::HostMonotonicNs() + int64_t(milliseconds) * 1000000);
}

}  // namespace vt::rt
