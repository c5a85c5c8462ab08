#include "platform/time/machine_clock.h"

#include <time.h>

#include <stdexcept>

namespace vt {

int64_t MachineClock::HostMonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

uint64_t MachineClock::PitCounts() const {
  if (IsVirtual()) return state_.virtual_pit_counts.load(std::memory_order_acquire);
  const int64_t ns = HostMonotonicNs() - state_.epoch_ns;
  if (ns <= 0) return 0;
  return uint64_t((unsigned __int128)ns * kPitHz / 1000000000u);
}

void MachineClock::Advance(uint64_t pit_counts) {
  if (!IsVirtual()) throw std::logic_error("only a virtual clock can be advanced");
  state_.virtual_pit_counts.fetch_add(pit_counts, std::memory_order_acq_rel);
}

int64_t MachineClock::HostNsAt(uint64_t pit_counts) const {
  return state_.epoch_ns + int64_t((unsigned __int128)pit_counts * 1000000000u / kPitHz);
}

}  // namespace vt
