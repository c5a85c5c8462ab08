#pragma once
// Period cost of code the host runs on the machine's behalf (the processor module's
// kernels, the floating-point mix): the cycles a unit of that code takes on each
// processor model, and the memory's share on top. docs/period-kernels.md derives every
// figure.
#include <cstdint>

#include "platform/cpu/processor_model.h"
#include "platform/time/machine_clock.h"

namespace vt {

// Cycles of one unit of modelled code per model. The 8-bit-bus parts have their own
// column; the NEC V30 takes the 80186's, the V20 the 80188's.
struct ModelCycles {
  uint32_t i8086, i8088, i80186, i80188, i80286, i80386, i80486;

  constexpr uint32_t On(ProcessorModel::Kind kind) const {
    switch (kind) {
      case ProcessorModel::k8086: return i8086;
      case ProcessorModel::k8088: return i8088;
      case ProcessorModel::kV30:
      case ProcessorModel::k80186: return i80186;
      case ProcessorModel::kV20:
      case ProcessorModel::k80188: return i80188;
      case ProcessorModel::k80286: return i80286;
      case ProcessorModel::k80386: return i80386;
      case ProcessorModel::k80486: return i80486;
    }
    return i80486;
  }
};

// The processor clocks of `cycles` of work once DRAM refresh has taken its share: on
// boards without a cache (the 8086 family, the 80186, the 80286) a refresh cycle every
// 18 timer counts holds the bus for 4 processor clocks (5 on the 80286's AT bus), and
// the processor, bus-bound, waits for it. The 80386's and 80486's caches hide it.
constexpr uint64_t WithRefresh(ProcessorModel::Kind kind, uint32_t hz, uint64_t cycles) {
  if (kind >= ProcessorModel::k80386) return cycles;
  const uint64_t stolen = kind == ProcessorModel::k80286 ? 5 : 4;
  // Interval and stolen clocks, both in units of 1/kPitHz of a processor clock.
  const unsigned __int128 interval = uint64_t(18) * hz;
  const unsigned __int128 taken = stolen * MachineClock::kPitHz;
  if (interval < 2 * taken) return 2 * cycles;  // a clock so slow that refresh takes half the bus
  const unsigned __int128 free = interval - taken;
  return uint64_t(((unsigned __int128)cycles * interval + free / 2) / free);
}

}  // namespace vt
