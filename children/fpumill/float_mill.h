#pragma once
#include <cstdint>

#include "children/fpumill/fpumill_score.h"
#include "framework/tick_timing.h"
#include "platform/runtime/float_support.h"

namespace vt::fpumill {

constexpr int16_t kMillTicks = 182;

// FPUMILL's globals, in its data segment: the one variable every mix result goes to.
struct FpumillData {
  union {
    double real;    // as the coprocessor stores it
    uint64_t bits;  // as the emulator stores it
  } MixResult;
};

// Passes of the mix until 182 ticks have passed (the clock read once per pass), then
// the score. `pass` runs one pass of `count` iterations.
template <class Pass>
uint64_t TimedMillScore(int16_t count, Pass&& pass) {
  const TimedRun run = TimeUntil(kMillTicks, pass);
  return FpumillScore(run.Elapsed(), run.passes, count);
}

// The timed mix on the given floating-point unit; on the period clock each pass is
// charged its modelled cycles.
uint64_t RunFloatMill(rt::FloatUnit unit, int16_t count, FpumillData& data);

}  // namespace vt::fpumill
