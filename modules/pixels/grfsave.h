#pragma once
// Horizontal strips of a 16-colour planar screen copied plane by plane between
// display memory and lent memory, in 16-bit and 32-bit moves.
#include <cstdint>

#include "platform/memory/far_ptr.h"

namespace vt::pixels {

void InitScreenSave(int16_t width, int16_t height);
// Entry k of `set` = (buffer segment + 1):(k * VideoPlaneSize).
void InitPlanePtrs(FarPtr* set, FarPtr buffer);
// Saves strip 0..3 into the set's regions; the number of planes saved (4, or 0 when
// any entry is null).
int16_t SaveScreen(const FarPtr* set, int16_t strip);
void RestoreScreen(const FarPtr* set, int16_t strip);
int16_t SaveScreen32(const FarPtr* set, int16_t strip);
void RestoreScreen32(const FarPtr* set, int16_t strip);

// One plane of display memory at A000h:offset to and from far memory (grfsavea).
void Read_VGA_Plane(int16_t plane, uint16_t offset, uint16_t count, FarPtr destination);
void Write_VGA_Plane(int16_t plane, uint16_t offset, uint16_t count, FarPtr source);
void Read_VGA_Plane32(int16_t plane, uint16_t offset, uint16_t count, FarPtr destination);
void Write_VGA_Plane32(int16_t plane, uint16_t offset, uint16_t count, FarPtr source);

}  // namespace vt::pixels
