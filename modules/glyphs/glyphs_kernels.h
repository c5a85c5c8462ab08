#pragma once
// GLYPHS's kernels: text through the BIOS write-string service and page copies into
// text display memory.
#include <cstdint>

#include "platform/memory/far_ptr.h"

namespace vt::glyphs {

// BIOS video mode and text display segment for a SysConfig.Display word.
struct TextScreen {
  uint8_t mode;
  uint16_t segment;
};
TextScreen ScreenFor(uint16_t display);

// The attribute of write number `count`: foreground 1 to 15, each for two writes.
constexpr uint8_t BiosAttribute(uint32_t count) { return uint8_t((count % 30) / 2 + 1); }

// Hundredths of a second of a timed loop of `ticks` (signed, truncating).
int32_t KernelDuration(int32_t start, int32_t stop, int16_t ticks);
// count × per_count / duration in 64 bits (the same value wherever 32 bits held it); 0
// when the duration is not positive.
uint64_t KernelValue(uint32_t count, uint32_t per_count, int32_t duration);

// Eight screen pages of `text` (at most 80 characters) at buffer offsets p × 4000, page
// p in attribute p + 1.
void FillTextBuffer(FarPtr buffer, const char* text);

// Byte, word and doubleword string moves from `source` to `destination`.
void Move8(FarPtr source, FarPtr destination, uint16_t count);
void Move16(FarPtr source, FarPtr destination, uint16_t count);
void Move32(FarPtr source, FarPtr destination, uint16_t count);

// The kernels: the lent buffer from its next paragraph, `ticks` of timed writes. When
// the adapter refuses the text mode a kernel writes nothing, leaves the reason in
// AbsentReason and returns 0.
uint64_t fnBiosWrite(int16_t flag, int16_t ticks);
uint64_t fnDirectWrite(int16_t width, int16_t ticks);

}  // namespace vt::glyphs
