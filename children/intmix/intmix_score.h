#pragma once
#include <cstdint>

namespace vt::intmix {

constexpr int32_t kTicksPerDay = 1573040;

// TimeIsUp's comparison: start + duration <= now, with now taken a day further when the
// count went back to zero at midnight (start > now).
bool TimeIsUpAt(int32_t start, int16_t duration, int32_t now);

// Hundredths of a second between two tick counts: (end - start) * 1000 / 182, an end
// below the start taken a day later.
int32_t ElapsedHundredths(int32_t start, int32_t end);

// The score of `count` timed units in `hundredths`: SmallMix passes per second
// (count * 49152 * 100 / hundredths) or ten times the MixDriver iterations per second
// (count * 300000 / hundredths). Count, products and score are taken in 64 bits, which
// gives the 32-bit result wherever that did not overflow. No elapsed time scores 0.
uint64_t IntmixScore(bool large_mix, uint32_t count, int32_t hundredths);

}  // namespace vt::intmix
