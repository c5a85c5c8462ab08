#include "platform/time/period_clock.h"

#include "platform/time/machine_clock.h"

namespace vt {

uint32_t PeriodClock::UsualHz(ProcessorModel::Kind kind) {
  switch (kind) {
    case ProcessorModel::k8088: return 4772727;  // the PC and XT: 14.31818 MHz / 3
    case ProcessorModel::k8086:
    case ProcessorModel::kV30:
    case ProcessorModel::kV20:
    case ProcessorModel::k80186:
    case ProcessorModel::k80188:
    case ProcessorModel::k80286: return 8000000;
    case ProcessorModel::k80386: return 25000000;
    case ProcessorModel::k80486: return 33000000;
  }
  return 8000000;
}

uint64_t PeriodClock::Charge(uint64_t cycles) {
  // In units of 1/hz of a PIT count: cycles * kPitHz, plus what the last charges left.
  const unsigned __int128 total =
      (unsigned __int128)cycles * MachineClock::kPitHz + state_.period_fraction.load(std::memory_order_relaxed);
  const uint32_t rate = hz();
  state_.period_fraction.store(uint64_t(total % rate), std::memory_order_relaxed);
  return uint64_t(total / rate);
}

uint64_t PeriodClock::CyclesIn(uint64_t nanoseconds) const {
  return uint64_t(((unsigned __int128)nanoseconds * hz() + 500000000u) / 1000000000u);
}

}  // namespace vt
