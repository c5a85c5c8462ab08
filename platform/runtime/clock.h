#pragma once
#include <cstdint>

namespace vt::rt {

// The run time's clock: BIOS ticks (INT 1Ah function 00h) minus the count at program
// start. When the BIOS reports a midnight, the flag is set again and DOS is asked for
// the date (so DOS moves its date on), and every later value gets 1573040 ticks more.
int32_t Clock();
// Program start-up records the start count; a hosted module has none, so 0.
void SetClockStart();

}  // namespace vt::rt
