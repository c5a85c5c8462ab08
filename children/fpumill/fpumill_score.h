#pragma once
#include <cstdint>

namespace vt::fpumill {

// One hundred times the mix iterations per second: total = passes * count * 100 over
// seconds = elapsed ticks / 18.2, rounded up. Product and score are taken in 64 bits
// (the same value wherever 32 bits held it: the coprocessor's score on a fast host
// passes 2^32); a count of 0 or below did no work and scores 0. The score is below
// 2^58 (at most 2^32 passes of 32767 in one tick).
uint64_t FpumillScore(int32_t elapsed_ticks, uint32_t passes, int16_t count);

}  // namespace vt::fpumill
