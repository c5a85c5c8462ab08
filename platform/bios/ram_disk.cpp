#include "platform/bios/ram_disk.h"

#include <cstring>

#include "platform/machine.h"

namespace vt::ram_disk {
namespace {

constexpr uint16_t kDosOwner = 0x0008;
constexpr uint16_t kDriverParagraphs = 4;

}  // namespace

void LayOut(Machine& m, uint32_t kb) {
  MachineMemory& mem = m.memory();
  const uint16_t segment = m.mcb().Allocate(kDriverParagraphs, kDosOwner).value;
  const uint32_t driver = uint32_t(segment) * 16;
  const uint32_t first_free = MachineMemory::kOneMiB + kb * 1024;
  std::memset(mem.Span(driver, kDriverParagraphs * 16), 0, kDriverParagraphs * 16);
  mem.Write<uint32_t>(driver + 0x00, 0xFFFFFFFF);  // last driver of the chain
  mem.Write<uint16_t>(driver + 0x04, 0x0800);      // block device, removable media calls
  mem.Write<uint8_t>(driver + 0x0A, 1);            // one unit
  std::memcpy(mem.Span(driver + 0x12, 11), "VDISK  V3.3", 11);
  mem.Write<uint16_t>(driver + 0x2C, uint16_t(first_free));
  mem.Write<uint8_t>(driver + 0x2E, uint8_t(first_free >> 16));
  m.SetVector(0x19, FarProc{0, segment});

  // Boot record: a jump, the name, a 512-byte-sector parameter block, the end in KB.
  const uint32_t boot = MachineMemory::kOneMiB;
  std::memset(mem.Span(boot, 512), 0, 512);
  mem.Write<uint8_t>(boot + 0x00, 0xEB);
  mem.Write<uint8_t>(boot + 0x01, 0x3C);
  mem.Write<uint8_t>(boot + 0x02, 0x90);
  std::memcpy(mem.Span(boot + 0x03, 8), "VDISK3.3", 8);
  mem.Write<uint16_t>(boot + 0x0B, 512);
  mem.Write<uint8_t>(boot + 0x0D, 1);
  mem.Write<uint16_t>(boot + 0x0E, 1);
  mem.Write<uint8_t>(boot + 0x10, 1);
  mem.Write<uint16_t>(boot + 0x11, 64);
  mem.Write<uint16_t>(boot + 0x13, uint16_t(kb * 2));
  mem.Write<uint8_t>(boot + 0x15, 0xFE);
  mem.Write<uint16_t>(boot + 0x1E, uint16_t(first_free / 1024));
}

}  // namespace vt::ram_disk
