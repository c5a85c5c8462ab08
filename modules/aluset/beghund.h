#pragma once
#include <cstdint>

namespace vt::aluset {

// Hundredths-of-a-second timer on the DOS clock (INT 21h 2Ah and 2Ch).
// beghund saves the DOS date's month/day word and the time; endhund returns the
// hundredths since then (a changed date adds 24 hours to the end time), or FFFFh when
// the interval does not fit in 16 bits.
void beghund();
uint16_t endhund();
// Hundredths since midnight of a DOS time: hour:minute word (hour in the high byte),
// second:hundredth word.
uint32_t convert(uint16_t hour_minute, uint16_t second_hundredth);

}  // namespace vt::aluset
