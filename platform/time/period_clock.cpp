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

uint32_t PeriodClock::RefreshClocks(ProcessorModel::Kind kind) {
  if (kind >= ProcessorModel::k80386) return 0;
  return kind == ProcessorModel::k80286 ? 5 : 4;
}

namespace {

// Refresh every 18 PIT clocks, in units of 1/kPitHz of a processor clock: the interval
// and the clocks it takes of it.
constexpr uint32_t kRefreshPitClocks = 18;
struct RefreshShare {
  unsigned __int128 interval, taken;
  // A clock so slow that refresh would take half the bus or more: the bus halves.
  bool saturated() const { return interval < 2 * taken; }
  unsigned __int128 free() const { return interval - taken; }
};
RefreshShare ShareOf(uint32_t refresh_clocks, uint32_t hz) {
  return {(unsigned __int128)kRefreshPitClocks * hz, (unsigned __int128)refresh_clocks * MachineClock::kPitHz};
}

}  // namespace

uint64_t WithRefresh(uint32_t refresh_clocks, uint32_t hz, uint64_t cycles) {
  if (refresh_clocks == 0) return cycles;
  const RefreshShare share = ShareOf(refresh_clocks, hz);
  if (share.saturated()) return 2 * cycles;
  return uint64_t(((unsigned __int128)cycles * share.interval + share.free() / 2) / share.free());
}

uint64_t PeriodClock::Charge(uint64_t cycles) {
  if (const uint32_t refresh = state_.period_refresh_clocks) {
    const RefreshShare share = ShareOf(refresh, hz());
    if (share.saturated()) {
      cycles *= 2;
    } else {
      const unsigned __int128 total = (unsigned __int128)cycles * share.interval +
                                      state_.period_refresh_fraction.load(std::memory_order_relaxed);
      state_.period_refresh_fraction.store(uint64_t(total % share.free()), std::memory_order_relaxed);
      cycles = uint64_t(total / share.free());
    }
  }
  return Counts(cycles);
}

uint64_t PeriodClock::ChargeTime(uint64_t nanoseconds) { return Counts(CyclesIn(nanoseconds)); }

uint64_t PeriodClock::Counts(uint64_t cycles) {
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
