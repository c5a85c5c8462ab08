#pragma once
#include <cstdint>

namespace vt::rundown {

// rundown's timer interrupt handler (INT 08h): adds 1 to the tick counter in the code
// segment and goes on to the handler that was there before. The timer thread runs it.

// Saves INT 08h and installs the handler (DOS 35h and 25h), the counter at 0.
void HookTimer();
// Puts the saved INT 08h back (DOS 25h).
void UnhookTimer();
// The counter, read as two 16-bit halves with the timer interrupt held off between
// them, so a reading never joins halves of two counts.
uint32_t ReadTicks();

}  // namespace vt::rundown
