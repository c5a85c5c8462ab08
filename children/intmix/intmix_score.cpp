#include "children/intmix/intmix_score.h"

namespace vt::intmix {

bool TimeIsUpAt(int32_t start, int16_t duration, int32_t now) {
  const int64_t limit = int64_t(start) + duration;
  return start > now ? limit <= int64_t(now) + kTicksPerDay : limit <= now;
}

int32_t ElapsedHundredths(int32_t start, int32_t end) {
  int64_t ticks = int64_t(end) - start;
  if (end < start) ticks += kTicksPerDay;
  return int32_t(ticks * 1000 / 182);
}

uint64_t IntmixScore(bool large_mix, uint32_t count, int32_t hundredths) {
  if (hundredths <= 0) return 0;
  const uint64_t work = large_mix ? uint64_t(count) * 300000u : uint64_t(count) * 49152u * 100u;
  return work / uint64_t(hundredths);
}

}  // namespace vt::intmix
