// Averages in 64 bits: the sums of ten fast timings overflow 32, and so may the
// averages (the same value wherever 32 bits held it).
#include "modules/stream/disk7x_scores.h"

namespace vt::stream {

uint64_t ItemResult(uint64_t sum, int16_t reps) { return (sum * 100 / uint64_t(reps) + 5) / 100; }

uint64_t PassScoreOf(const uint64_t (&sums)[4], int16_t reps) {
  const uint64_t s = sums[0] + sums[1] + sums[2] + sums[3];
  return (s * 25 / uint64_t(reps) + 5) / 100;
}

}  // namespace vt::stream
