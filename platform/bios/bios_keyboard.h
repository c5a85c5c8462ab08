#pragma once
#include <cstdint>

namespace vt {

class Machine;

// The BIOS keyboard: INT 09h, the keyboard interrupt, takes the keystrokes the
// keyboard holds into the type-ahead buffer of the BIOS data area (16 words at
// 0040:001E, head and tail at 0040:001A and 001C, one slot always free); INT 16h reads
// that buffer: 00h/10h wait for a key and take it, 01h/11h report one (zero flag clear,
// AX the key) without taking it, 02h/12h the shift flags. The host delivers no IRQ1, so
// INT 16h raises the keyboard interrupt itself, through its vector, whenever the
// keyboard holds a key the buffer has not yet got.
namespace bios_keyboard {

void Install(Machine& machine);
// An empty type-ahead buffer (the machine's memory layout).
void ResetBuffer(Machine& machine);

}  // namespace bios_keyboard
}  // namespace vt
