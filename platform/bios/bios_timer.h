#pragma once
#include <cstdint>

#include "platform/cpu/regs.h"

namespace vt {

class Machine;

// The BIOS time of day: INT 08h (IRQ0) counts ticks at 0040:006C and rolls over at
// midnight into the flag at 0040:0070; INT 1Ah function 00h reads and clears it.
namespace bios_timer {

constexpr uint32_t kTicksPerDay = 0x1800B0;

void Install(Machine& machine);
// The tick count as one atomic 32-bit read.
uint32_t ReadTickCount(Machine& machine);
void WriteTickCount(Machine& machine, uint32_t ticks);
// Tick count for a local time of day given in seconds since midnight.
uint32_t TicksForSecondOfDay(double seconds);

}  // namespace bios_timer
}  // namespace vt
