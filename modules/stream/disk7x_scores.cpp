// Averages in 64 bits: the sums of ten fast timings overflow 32; a value above
// 4294967295 saturates.
#include "modules/stream/disk7x_scores.h"

#include <algorithm>

namespace vt::stream {
namespace {

uint32_t Saturated(uint64_t value) { return uint32_t(std::min<uint64_t>(value, UINT32_MAX)); }

}  // namespace

uint32_t ItemResult(uint64_t sum, int16_t reps) { return Saturated((sum * 100 / uint64_t(reps) + 5) / 100); }

uint32_t PassScoreOf(const uint64_t (&sums)[4], int16_t reps) {
  const uint64_t s = sums[0] + sums[1] + sums[2] + sums[3];
  return Saturated((s * 25 / uint64_t(reps) + 5) / 100);
}

}  // namespace vt::stream
