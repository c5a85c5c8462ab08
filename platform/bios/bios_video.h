#pragma once
#include <cstdint>

#include "platform/cpu/regs.h"

namespace vt {

class Machine;

// The video BIOS, INT 10h, over the machine's active display adapter: 00h set mode,
// 01h cursor shape, 02h/03h set and read the cursor of a page, 05h active page,
// 06h/07h scroll a window, 08h-0Ah read and write characters, 0Eh teletype, 0Fh get
// mode, 13h write string, 12h BL=10h EGA information, 1Ah display combination. In
// graphics modes characters are drawn with the code page 437 font of the mode's cell
// height. Functions the active adapter's BIOS lacks leave the registers alone.
namespace bios_video {

// The BIOS's average wait for the CGA's vertical retrace before a scroll, period clock.
constexpr uint64_t kCgaRetraceWaitNs = 8344000;

void Install(Machine& machine);
// INT 10h function 00h: sets a mode (bit 7 of `mode` keeps display memory).
void SetMode(Machine& machine, uint8_t mode);
// INT 10h function 0Eh: one character at the cursor of the active page.
void Teletype(Machine& machine, uint8_t ch, uint8_t colour);

}  // namespace bios_video
}  // namespace vt
