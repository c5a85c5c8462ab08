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
  // Adds `cycles` processor clocks; returns the whole PIT counts they complete.
  uint64_t Charge(uint64_t cycles);
  // The processor clocks of a span of time (a disk's mechanics), rounded to the nearest.
  uint64_t CyclesIn(uint64_t nanoseconds) const;
  // Drops the part of a PIT count charged so far, at the start of a test.
  void DropFraction() { state_.period_fraction.store(0, std::memory_order_relaxed); }

 private:
  SharedMachineState& state_;
};

}  // namespace vt
