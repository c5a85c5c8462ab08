#include "framework/tick_timing.h"

#include "platform/machine.h"
#include "platform/runtime/clock.h"

namespace vt {

int16_t ScaledMinimum(int16_t minimum) {
  if (minimum <= 0 || !Machine::Exists()) return minimum;
  const uint32_t factor = Machine::Current().quick_factor();
  const int32_t scaled = minimum / int32_t(factor);
  return int16_t(scaled < 1 ? 1 : scaled);
}

int32_t ClockTicks() { return rt::Clock(); }

rt::ResultBasis TickBasis(uint64_t ticks) {
  return {ticks, "tick", double(MachineClock::kCountsPerTick) / MachineClock::kPitHz};
}

}  // namespace vt
