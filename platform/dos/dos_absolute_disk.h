#pragma once
#include <cstdint>

#include "platform/memory/far_ptr.h"

namespace vt {

class DosKernel;
class Machine;

#pragma pack(push, 1)
// The request packet of an absolute read with CX = FFFFh (partitions over 32 MB).
struct AbsoluteReadPacket {
  uint32_t first_sector;
  uint16_t count;
  FarPtr buffer;
};

// The block of the generic IOCTL "get device parameters" (440Dh, CX = 0860h): the
// caller's special-functions byte, then what the call fills in, the BIOS parameter
// block from bytes_per_sector on.
struct DeviceParameters {
  uint8_t special_functions;
  uint8_t device_type;
  uint16_t device_attributes;
  uint16_t cylinders;
  uint8_t media_type;
  uint16_t bytes_per_sector;
  uint8_t sectors_per_cluster;
  uint16_t reserved_sectors;
  uint8_t fats;
  uint16_t root_entries;
  uint16_t total_sectors;
  uint8_t media_descriptor;
  uint16_t sectors_per_fat;
  uint16_t sectors_per_track;
  uint16_t heads;
  uint32_t hidden_sectors;
  uint32_t big_total_sectors;
};
#pragma pack(pop)
static_assert(sizeof(AbsoluteReadPacket) == 10);
static_assert(sizeof(DeviceParameters) == 32);

// INT 25h, absolute disk read of a drive's volume: AL drive (0 = A:), CX sectors, DX
// the first, DS:BX the buffer; or CX = FFFFh and DS:BX the packet above. Carry clear on
// success; carry set with AX the error word, AH the BIOS status and AL the DOS
// critical-error code (0408h a sector past the end of the volume, 8002h a volume that
// cannot be read, 0101h no such drive). A processor running machine code finds the
// flags word of the INT left on its stack. Profile faults: "dos.25.read" fails a read
// with its code as the error word (020Ch when 0); "dos.25.crit" raises a critical error
// (INT 24h) with its code (0Ch when 0), and a failed one returns that code in AL.
void InstallDosAbsoluteDisk(Machine& machine);
// INT 21h AX = 440Dh, CX = 0860h: the device parameters of a drive's volume.
void InstallDosDeviceParameters(DosKernel& dos);

}  // namespace vt
