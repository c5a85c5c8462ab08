#pragma once
// The kernels' result formulas: unsigned values with truncating division, the division
// before the multiplication, in 64 bits (the same value wherever 32 bits held it: a
// fast host counts more transfers than 32 bits hold). A Duration of 0 or less (the
// loop ended within the same hundredth) gives 0.
#include <cstdint>

namespace vt::pixels {

// Elapsed ticks in hundredths of a second: elapsed * 10000 / (ticks * 10).
int32_t FillDuration(int32_t elapsed_ticks, int16_t ticks);
// elapsed * 10000 / 1820.
int32_t CopyDuration(int32_t elapsed_ticks);
// floor(pixels / Duration) * fills: pixels filled per hundredth of a second.
uint64_t FillValue(uint32_t pixels, int32_t duration, uint32_t fills);
// floor(floor(pixels / 4) * 10 / Duration) * strips: ten times the pixels copied per
// hundredth of a second.
uint64_t CopyValue(uint32_t pixels, int32_t duration, uint32_t strips);

}  // namespace vt::pixels
