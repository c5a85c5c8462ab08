#pragma once
#include <cstdint>
#include <string>

namespace vt::rundown {

// Elapsed time in hundredths of a second for a count of timer ticks:
// 5 x ticks x 65536 / 59659 (5.49255 hundredths per tick), truncated. Computed in 64
// bits, so it holds for every 32-bit tick count.
uint64_t ElapsedHundredths(uint32_t ticks);

// "hh:mm:ss.hh" with the given separators: two digits each, more digits of hours
// from 100 hours on.
std::string FormatElapsed(uint64_t hundredths, char time_sep, char dec_sep);

}  // namespace vt::rundown
