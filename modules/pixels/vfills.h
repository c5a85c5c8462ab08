#pragma once
// The four timed kernels of PIXELS and the routines that program the graphics
// controller for them.
#include <cstdint>

namespace vt::pixels {

// Kernels: move width 8, 16 or 32; test length in ticks (182). The minimum time of the
// loop is scaled for a quick run; the formulas keep the length given. When the adapter
// refuses the graphics mode a kernel measures nothing, leaves the reason in
// AbsentReason and returns 0.
uint64_t fnWrite0(int16_t width, int16_t ticks);
uint64_t fnMemScrBitBlt(int16_t width, int16_t ticks);
uint64_t fnScrMemBitBlt(int16_t width, int16_t ticks);
uint64_t fnScrScrBitBlt(int16_t width, int16_t ticks);

// Full-screen set/reset fills with 8-, 16- and 32-bit stores.
void Fill_Write0(uint8_t colour);
void Fill_Write0W(uint8_t colour);
void Fill_Write0D(uint8_t colour);
// Strip n (0, 1, else 2) copied to the fourth strip through the latches.
void Screen_To_Screen16(int16_t strip);
void Screen_To_Screen32(int16_t strip);
uint8_t GetMode();
void SetMode(uint8_t mode);

// Mode and height for isVGA: 1 -> 12h, 480 lines; -1 -> 0Fh, 350; else 10h, 350.
uint8_t DisplayModeFor(int16_t is_vga);
int16_t ScreenHeightFor(int16_t is_vga);

}  // namespace vt::pixels
