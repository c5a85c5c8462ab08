// Memory configuration discovery: processor, CMOS and BIOS extended memory, the RAM
// disk, the XMS driver; then the ranges of the extended tests.
#include <cstring>

#include "modules/memtim/memtim.h"
#include "platform/devices/pic.h"
#include "platform/devices/pit.h"
#include "platform/machine.h"

namespace vt::memtim {
namespace {

Machine& M() { return Machine::Current(); }

}  // namespace

void Memtype_init() {
  MemtimData& g = Globals();
  g.lReadStart = g.lReadEnd = g.lWriteStart = g.lWriteEnd = 0;
  g.bDoWrite = 1;
  g.processor = uint8_t(cpuid());
  if (g.FastReturnBuild) lowlevelinit(g.processor);
  g.lCMOSExt = g.processor > 5 ? uint32_t(read_cmos(0x18)) * 256 + read_cmos(0x17) : 0;
  VDISK_INIT();
  g.XMS_here = XMS_PRESENT() == 0 ? 1 : 0;
  g.lBiosExtMem = BIOSGetExtMemSize();
  CalculateRWRanges();
}

// Tells the processor by its behaviour, as the probe's instruction sequence does.
uint16_t cpuid() {
  Machine& m = M();
  const ProcessorModel& cpu = m.processor();
  constexpr uint16_t kSp = 0xFFFE;
  if (cpu.PushSp(kSp) == kSp) {
    if ((cpu.FlagsAfterPopf(0x7002) & 0x7000) == 0) return 6;
    const uint32_t eflags = cpu.EflagsAfterPopfd(0x00000002);
    const uint32_t flipped = cpu.EflagsAfterPopfd(eflags ^ 0x40000);
    return (flipped ^ eflags) & 0x40000 ? 9 : 7;
  }
  uint16_t code;
  if (cpu.ShiftLeft(0xFFFF, 33) != 0) {
    code = 5;
  } else {
    code = 3;
    // REP LODSB CS: with CX = FFFFh takes several timer ticks on these processors: a
    // tick breaks in whenever interrupts are on and the timer is not masked.
    const bool interrupted = m.InterruptsEnabled() && !m.pic().Irq0Masked();
    const uint16_t done = uint16_t(1 + m.pit().Count(0) % 0xFFFE);
    if (interrupted && cpu.CxAfterInterruptedRepLods(0xFFFF, done) != 0) code = 1;
  }
  // REP STOSB (DF set, CX = 3) overwrites INC CX, the fifth byte after it, with STI:
  // a queue longer than four bytes has fetched the old INC CX already.
  const uint16_t cx = cpu.PrefetchQueueBytes() > 4 ? 1 : 0;
  if (cx != 0) --code;
  return code;
}

uint8_t read_cmos(uint8_t reg) {
  Machine& m = M();
  m.DisableInterrupts();
  m.io().Out(0x70, uint8_t(reg | 0x80));
  const uint8_t value = m.io().In(0x71);
  m.io().Out(0x70, 0x0D);
  m.io().In(0x71);
  m.EnableInterrupts();
  return value;
}

uint32_t BIOSGetExtMemSize() {
  Regs r;
  r.ax = 0x88FF;
  M().Int(0x15, r);
  return r.ax == 0x88FF ? 0 : r.ax;
}

uint16_t VDISK_INIT() {
  MemtimData& g = Globals();
  g.VDISK_here = VDISK_PRESENT();
  if (g.VDISK_here == 1) {
    g.VDISK_endlinear1 = VDISK_FIRSTFREEBYTE();
    g.VDISK_endlinear2 = VDISK_CHECKBOOTBLOCK();
  }
  return g.VDISK_here;
}

namespace {

uint16_t Int19Segment() {
  Regs r;
  r.ax = 0x3519;
  M().Int(0x21, r);
  return r.es;
}

}  // namespace

uint16_t VDISK_PRESENT() {
  const char* name = reinterpret_cast<const char*>(M().memory().Span(FarPtr{0x12, Int19Segment()}, 5));
  return std::memcmp(name, "VDISK", 5) == 0 ? 1 : 0;
}

uint32_t VDISK_FIRSTFREEBYTE() {
  MachineMemory& mem = M().memory();
  const uint16_t seg = Int19Segment();
  return mem.Read<uint16_t>(FarPtr{0x2C, seg}) | uint32_t(mem.Read<uint8_t>(FarPtr{0x2E, seg})) << 16;
}

uint32_t VDISK_CHECKBOOTBLOCK() {
  MemtimData& g = Globals();
  for (cpu::SegmentDescriptor& d : g.MoveTable) d = cpu::SegmentDescriptor{};
  g.MoveTable[2].limit = 0xFFFE;
  g.MoveTable[2].set_base(0x100000);
  g.MoveTable[2].access = 0x93;
  const FarPtr buffer = Far(g.BootRecord);
  g.MoveTable[3].limit = 0xFFFE;
  g.MoveTable[3].set_base(C_SEG2LIN(buffer.off, buffer.seg));
  g.MoveTable[3].access = 0x93;
  if (INT15_MEMMOVE(Far(g.MoveTable), sizeof g.BootRecord) == 0) return 0;
  uint16_t kb;
  std::memcpy(&kb, g.BootRecord + 0x1E, 2);
  return uint32_t(kb) * 1024;
}

uint16_t INT15_MEMMOVE(FarPtr table, uint16_t bytes) {
  Regs r;
  r.es = table.seg;
  r.si = table.off;
  r.set_ah(0x87);
  r.cx = uint16_t(bytes / 2);
  M().Int(0x15, r);
  return r.carry() ? 0 : 1;
}

uint32_t C_SEG2LIN(uint16_t offset, uint16_t segment) { return (uint32_t(segment) * 16 + offset) & 0xFFFFFF; }

}  // namespace vt::memtim
