#pragma once
// The disk services at the register level: the BIOS seek, the DOS absolute read in its
// two forms, and the choice between them.
#include <cstdint>

#include "platform/memory/far_ptr.h"

namespace vt::seeker {

// BIOS seek (INT 13h, AH = 0Ch) of drive code `drive` to head and cylinder (0..1023);
// the buffer goes in ES:BX. 0, or the AX word the BIOS left (AH its status).
uint16_t seeksect(uint16_t drive, uint16_t head, uint16_t cylinder, uint16_t sector, FarPtr buffer);
// DOS absolute read (INT 25h) of `count` sectors from logical sector `sector` of the
// drive with that letter. 0, or the AX error word (AH BIOS error, AL critical-error code).
uint16_t readsect(uint16_t letter, uint16_t sector, uint16_t count, FarPtr buffer);
// The same through the large-disk request packet.
uint16_t readsect32(uint16_t letter, uint16_t sector, uint16_t count, FarPtr buffer);
// 16 when the drive can be read with the 16-bit form, 32 when it needs the packet.
int16_t sectbits(uint16_t letter);

}  // namespace vt::seeker
