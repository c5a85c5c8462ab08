#pragma once
#include <cstdint>

namespace vt::fpumill {

// One hundred times the mix iterations per second: total = passes * count * 100 over
// seconds = elapsed ticks / 18.2, rounded up. The product is taken in 64 bits (the same
// value wherever 32 bits held it; a count of 0 or below did no work and scores 0) and
// the score saturates at 4294967295.
uint32_t FpumillScore(int32_t elapsed_ticks, uint32_t passes, int16_t count);

}  // namespace vt::fpumill
