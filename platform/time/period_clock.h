#pragma once
#include <cstdint>

#include "platform/cpu/processor_model.h"
#include "platform/memory/shared_machine_state.h"

namespace vt {

// The period clock's rate: what the machine does is charged in the processor's own
// clock cycles, which become PIT input clocks at the processor's clock rate. The part of
// a PIT count not yet complete is carried to the next charge, so the clock moves by the
// sum of every charge whatever the pieces (kept in the shared state: a child's charges
// continue its parent's).
class PeriodClock {
 public:
  // The version of the cost model (the processor's cycle columns, the memory, service,
  // disk and kernel tables): a result file names it, and it goes up when any of them
  // changes the figures.
  static constexpr uint32_t kModelVersion = 1;

  explicit PeriodClock(SharedMachineState& state) : state_(state) {}

  // The rate a model usually ran at in the machines that had it, Hz.
  static uint32_t UsualHz(ProcessorModel::Kind kind);

  uint32_t hz() const { return state_.period_cpu_hz; }
  // The processor clocks DRAM refresh holds the bus for every 18 PIT clocks on the
  // model's boards: 4 on the PC/XT class, 5 on the 80286's AT; none where a cache hides
  // it (80386, 80486).
  static uint32_t RefreshClocks(ProcessorModel::Kind kind);

  // Adds `cycles` processor clocks of work, stretched by the refresh's share of the bus;
  // returns the whole PIT counts they complete.
  uint64_t Charge(uint64_t cycles);
  // Adds a span of time that is not the processor's (a disk's mechanics): no refresh.
  uint64_t ChargeTime(uint64_t nanoseconds);
  // The processor clocks of a span of time, rounded to the nearest.
  uint64_t CyclesIn(uint64_t nanoseconds) const;
  // Drops the parts of a count charged so far, at the start of a test.
  void DropFraction() {
    state_.period_fraction.store(0, std::memory_order_relaxed);
    state_.period_refresh_fraction.store(0, std::memory_order_relaxed);
  }

 private:
  uint64_t Counts(uint64_t cycles);
  SharedMachineState& state_;
};

// The time `cycles` of bus-bound work takes with refresh taking `refresh_clocks` of every
// 18 PIT clocks at `hz`, in processor clocks (rounded to the nearest; the clock itself
// carries the fraction).
uint64_t WithRefresh(uint32_t refresh_clocks, uint32_t hz, uint64_t cycles);

}  // namespace vt
