#pragma once
#include <cstdint>

namespace vt {
class Machine;
namespace ram_disk {

// A RAM disk of the VDISK kind over the bottom `kb` KB of extended memory: its device
// driver in a memory block of its own, "VDISK" at offset 12h of the segment the INT 19h
// vector points to, the linear address of the first byte above the disk at 2Ch (bits
// 0-15) and 2Eh (bits 16-23), and its boot record at 1 MB, whose word at offset 1Eh
// holds that address in KB.
void LayOut(Machine& machine, uint32_t kb);

}  // namespace ram_disk
}  // namespace vt
