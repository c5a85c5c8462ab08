#pragma once
#include <cstdint>

#include "platform/memory/shared_machine_state.h"

namespace vt {

// The one machine clock, counted in PIT input clocks (1193182 Hz) since the machine
// started: the host's CLOCK_MONOTONIC in real mode, a counter tests advance in
// virtual mode, a counter the modelled work advances in period mode. Kept in the shared state, so every attached program sees one clock.
class MachineClock {
 public:
  static constexpr uint32_t kPitHz = 1193182;
  static constexpr uint32_t kCountsPerTick = 65536;
  static constexpr int32_t kTicksPerDay = 0x1800B0;

  explicit MachineClock(SharedMachineState& state) : state_(state) {}

  // The machine's own counter (virtual or period) rather than the host's clock.
  bool IsVirtual() const { return state_.clock_mode != 0; }
  // Advanced by the modelled duration of what the machine does.
  bool IsPeriod() const { return state_.clock_mode == 2; }
  uint64_t PitCounts() const;
  // Virtual mode only: moves time on. The machine delivers the IRQ0s that fall due.
  void Advance(uint64_t pit_counts);
  // Host monotonic nanoseconds at which the given PIT count falls (real mode).
  int64_t HostNsAt(uint64_t pit_counts) const;

  static int64_t HostMonotonicNs();

 private:
  SharedMachineState& state_;
};

}  // namespace vt
