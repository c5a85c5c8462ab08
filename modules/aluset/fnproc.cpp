/*
 * Runs a kernel for a given number of clock ticks and turns the completed passes into a scaled
 * rate, leaving the measured ticks in the globals for ReplyResult.
 */
#include "modules/aluset/fnproc.h"

#include "framework/tick_timing.h"
#include "modules/aluset/aluset_data.h"
#include "modules/aluset/sieve.h"
#include "modules/aluset/strsort.h"
#include "platform/runtime/random.h"

namespace vt::aluset {

uint64_t KernelRate(uint32_t count, uint32_t scale, int32_t elapsed_ticks) {
  // 182 ticks make 1000 hundredths, so 50 sorts at scale 10000 give 500, or 5.00 sorts per second.
  int64_t hundredths = int64_t(elapsed_ticks) * 10000 / 1820;
  if (hundredths < 1) hundredths = 1;
  return uint64_t(count) * scale / uint64_t(hundredths);
}

namespace {

// The rate of a kernel's run, with its ticks kept for the result's basis.
uint64_t RunRate(const TimedRun& run, uint32_t scale) {
  Globals().ResultTicks = uint32_t(run.Elapsed());
  return KernelRate(run.passes, scale, run.Elapsed());
}

}  // namespace

uint64_t fnStrsort(int16_t ticks) {
  // Reseeding makes each run sort the same sequence of texts.
  rt::srand(1);
  return RunRate(TimeUntil(ticks, [] { strsort(); }), 10000);
}

uint64_t fnSieve(int16_t ticks) {
  return RunRate(TimeUntil(ticks, [] { sieve(10); }), 100000);
}

}  // namespace vt::aluset
