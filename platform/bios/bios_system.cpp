#include "platform/bios/bios_system.h"

#include <cstring>

#include "platform/bios/bios_data_area.h"
#include "platform/cpu/descriptor.h"
#include "platform/devices/cmos.h"
#include "platform/devices/pic.h"
#include "platform/machine.h"
#include "platform/time/period_memory.h"

namespace vt::bios_system {
namespace {

constexpr uint8_t kUnsupported = 0x86;
constexpr uint16_t kBiosCodeSelector = 0x38;

using cpu::SegmentDescriptor;

SegmentDescriptor DescriptorAt(Machine& m, const Regs& r, unsigned index) {
  return m.memory().Read<SegmentDescriptor>(FarPtr{uint16_t(r.si + index * 8), r.es});
}

void Fail(Regs& r, uint8_t code) {
  r.set_ah(code);
  r.set_carry(true);
}

void Succeed(Regs& r) {
  r.set_ah(0);
  r.set_carry(false);
  r.set_zero(true);
}

// Function 87h: CX words from descriptor 2's base to descriptor 3's, with the A20 gate on.
void BlockMove(Machine& m, Regs& r) {
  const SegmentDescriptor source = DescriptorAt(m, r, 2);
  const SegmentDescriptor target = DescriptorAt(m, r, 3);
  const uint32_t bytes = uint32_t(r.cx) * 2;
  const bool fits = r.cx <= 0x8000 && (bytes == 0 || (bytes - 1 <= source.limit && bytes - 1 <= target.limit));
  if (!fits || !source.present() || !target.present() || m.faults().Hit("bios.block_move"))
    return Fail(r, 0x02);  // exception interrupt error
  MachineMemory& mem = m.memory();
  if (bytes) std::memmove(mem.Span(target.base(), bytes), mem.Span(source.base(), bytes), bytes);
  if (m.clock().IsPeriod()) [[unlikely]]
    m.ChargeCycles(PeriodMemory::Of(m).BlockMoveCycles(BlockMover::kBiosInt15, bytes,
                                                       PeriodMemory::RegionOf(source.base()),
                                                       PeriodMemory::RegionOf(target.base())));
  Succeed(r);
}

// Function 89h: the caller's table at ES:SI (descriptor 1 the table itself, 2 the
// interrupt table, 3-6 the caller's DS, ES, SS and CS, 7 left for the BIOS), BH and BL
// the new vector bases of the two interrupt controllers.
void EnterProtectedMode(Machine& m, Regs& r) {
  if (m.protected_mode().Smsw() & 1) return Fail(r, 0xFF);  // a monitor runs the machine
  if (m.faults().Hit("bios.pm_switch")) return Fail(r, 0xFF);
  const SegmentDescriptor gdt = DescriptorAt(m, r, 1);
  const SegmentDescriptor idt = DescriptorAt(m, r, 2);
  SegmentDescriptor bios{};
  bios.limit = 0xFFFF;
  bios.set_base(uint32_t(Machine::kBiosRomSegment) * 16);
  bios.access = SegmentDescriptor::kCodeAccess;
  m.memory().Write<SegmentDescriptor>(FarPtr{uint16_t(r.si + kBiosCodeSelector), r.es}, bios);
  m.pic().SetVectorBases(r.bh(), r.bl());
  m.memory().SetA20(true);
  m.protected_mode().Enter(gdt.base(), gdt.limit, idt.base(), idt.limit);
  r.ax = 0;
  r.set_carry(false);
}

void SystemServices(Regs& r) {
  Machine& m = Machine::Current();
  if (!m.processor().has_protected_mode()) {
    if (r.ah() == 0x88) return r.set_carry(true);  // AX as it was: the function is missing
    return Fail(r, kUnsupported);
  }
  switch (r.ah()) {
    case 0x87: return BlockMove(m, r);
    case 0x88:
      r.ax = m.bios_extended_kb();
      r.set_carry(false);
      return;
    case 0x89: return EnterProtectedMode(m, r);
    default: return Fail(r, kUnsupported);
  }
}

}  // namespace

void Install(Machine& machine) { machine.SetBuiltinHandler(0x15, SystemServices); }

void ResumeAfterReset(Machine& m) {
  const uint8_t code = m.cmos().Read(Cmos::kShutdown);
  if (code != 0x05 && code != 0x0A) throw Rebooted("shutdown code " + std::to_string(code));
  const FarProc landing = m.memory().Read<FarProc>(bda::kResetVector);
  if (!m.code().FarCall<ResetLandingFn>(landing))
    throw Rebooted("no code at the reset vector");
}

}  // namespace vt::bios_system
