#pragma once
#include <cstdint>

namespace vt::stream {

// The result of an item over Reps repetitions: (sum x 100 / Reps + 5) / 100.
uint64_t ItemResult(uint64_t sum, int16_t reps);
// The score of a pass: (S x 25 / Reps + 5) / 100, S the sum of its four item sums.
uint64_t PassScoreOf(const uint64_t (&sums)[4], int16_t reps);

}  // namespace vt::stream
