#pragma once
#include <cstdint>

#include "platform/runtime/result_note.h"

namespace vt {

constexpr int32_t kTicksPerDay = 1573040;

// 1 while fewer than `minimum` ticks lie between start and end, else 0; an end below
// the start has wrapped at midnight.
constexpr int16_t CompareTicks(int32_t start, int32_t end, int16_t minimum) {
  if (end < start) start -= kTicksPerDay;
  return int64_t(start) + minimum > end ? 1 : 0;
}

// A minimum time as a run uses it: divided by the quick factor of a quick run, never
// below one tick (a minimum of 0 stays 0).
int16_t ScaledMinimum(int16_t minimum);

// Ticks of the run-time clock (ticks since program start, rising across midnight).
int32_t ClockTicks();

// What a figure timed over `ticks` BIOS timer ticks rests on (one tick: 65536 timer
// counts, 1/18.2065 s).
rt::ResultBasis TickBasis(uint64_t ticks);

struct TimedRun {
  int32_t start;
  int32_t end;
  uint32_t passes;
  int32_t Elapsed() const { return end - start; }
};

// The timing loop every test uses: at least one pass of `work`, repeated until
// `minimum` ticks have passed (scaled for a quick run). `work` does one pass.
template <class Work>
TimedRun TimeUntil(int16_t minimum, Work&& work) {
  const int16_t scaled = ScaledMinimum(minimum);
  TimedRun run{ClockTicks(), 0, 0};
  do {
    work();
    ++run.passes;
    run.end = ClockTicks();
  } while (CompareTicks(run.start, run.end, scaled) != 0);
  return run;
}

}  // namespace vt
