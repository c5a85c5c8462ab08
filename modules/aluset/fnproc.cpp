#include "modules/aluset/fnproc.h"

#include "framework/tick_timing.h"
#include "modules/aluset/sieve.h"
#include "modules/aluset/strsort.h"
#include "platform/runtime/random.h"

namespace vt::aluset {

uint64_t KernelRate(uint32_t count, uint32_t scale, int32_t elapsed_ticks) {
  int64_t hundredths = int64_t(elapsed_ticks) * 10000 / 1820;
  if (hundredths < 1) hundredths = 1;
  return uint64_t(count) * scale / uint64_t(hundredths);
}

uint64_t fnStrsort(int16_t ticks) {
  rt::srand(1);
  const TimedRun run = TimeUntil(ticks, [] { strsort(); });
  return KernelRate(run.passes, 10000, run.Elapsed());
}

uint64_t fnSieve(int16_t ticks) {
  const TimedRun run = TimeUntil(ticks, [] { sieve(10); });
  return KernelRate(run.passes, 100000, run.Elapsed());
}

}  // namespace vt::aluset
