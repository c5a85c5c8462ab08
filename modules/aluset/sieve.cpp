#include "modules/aluset/sieve.h"

#include <cstring>

#include "modules/aluset/aluset_data.h"
#include "modules/aluset/beghund.h"
#include "modules/aluset/kernel_costs.h"
#include "platform/machine.h"

namespace vt::aluset {

uint16_t sieve(int16_t passes) {
  beghund();
  Machine& machine = Machine::Current();
  const ProcessorModel::Kind kind = machine.processor().kind();
  const uint64_t pass_cycles =
      machine.clock().IsPeriod() ? WithRefresh(kind, machine.period_clock().hz(), SievePassCycles(kind)) : 0;
  uint8_t* const flags = Globals().flags;
  for (int16_t pass = 0; pass < passes; ++pass) {
    std::memset(flags, 1, kSieveSize);
    for (uint16_t i = 0; i < kSieveSize; ++i) {
      if (flags[i] != 1) continue;
      const uint16_t prime = uint16_t(i + i + 3);
      for (uint32_t m = uint32_t(i) + prime; m < kSieveSize; m += prime) flags[m] = 0;
    }
    machine.ChargeCycles(pass_cycles);
  }
  return endhund();
}

}  // namespace vt::aluset
