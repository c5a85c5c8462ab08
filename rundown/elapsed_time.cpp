/*
 * Turns timer ticks into hundredths of a second and those into clock text, in whole-number
 * arithmetic throughout.
 */
#include "rundown/elapsed_time.h"

#include <cstdio>

namespace vt::rundown {

// Multiplying before the single division drops the fraction only once: 1092 ticks give 5997, not
// 1092 x 5 = 5460.
uint64_t ElapsedHundredths(uint32_t ticks) { return uint64_t(ticks) * 5 * 65536 / 59659; }

std::string FormatElapsed(uint64_t hundredths, char time_sep, char dec_sep) {
  const uint64_t seconds = hundredths / 100;
  const uint64_t minutes = seconds / 60;
  char text[40];
  std::snprintf(text, sizeof text, "%02llu%c%02u%c%02u%c%02u", static_cast<unsigned long long>(minutes / 60),
                time_sep, unsigned(minutes % 60), time_sep, unsigned(seconds % 60), dec_sep,
                unsigned(hundredths % 100));
  return text;
}

}  // namespace vt::rundown
