// INT 11h (equipment list from the BIOS data area) and INT 12h (memory size).
#include "platform/bios/bios_equipment.h"

#include "platform/bios/bios_data_area.h"
#include "platform/machine.h"

namespace vt::bios_equipment {
namespace {

void Equipment(Regs& r) { r.ax = Machine::Current().memory().Read<uint16_t>(bda::kEquipment); }
void MemorySize(Regs& r) { r.ax = Machine::Current().memory().Read<uint16_t>(bda::kMemorySizeKb); }

}  // namespace

uint16_t EquipmentWord(const MachineProfile& p) {
  uint16_t word = 0x0001;  // a diskette drive
  if (p.fpu) word |= 0x0002;
  // Initial video mode: 11b monochrome 80x25, 10b colour 80x25.
  word |= MonochromeDisplay(p) ? 0x0030 : 0x0020;
  return word;
}

void Install(Machine& m) {
  m.SetBuiltinHandler(0x11, Equipment);
  m.SetBuiltinHandler(0x12, MemorySize);
}

}  // namespace vt::bios_equipment
