#include "platform/cpu/native_protected_mode.h"

#include "platform/machine.h"

namespace vt {
namespace {

constexpr uint8_t kGeneralProtection = 13;

#pragma pack(push, 1)
struct Gate {
  uint16_t offset;
  uint16_t selector;
  uint8_t reserved;
  uint8_t type;
  uint16_t offset_high;  // 80386 gates
};
#pragma pack(pop)
static_assert(sizeof(Gate) == 8);

}  // namespace

uint16_t NativeProtectedMode::Smsw() const {
  const uint16_t pe = protected_ || virtual_8086_ ? 1 : 0;
  // The 80286 reads its unused bits as 1; later processors show the coprocessor type bit.
  return uint16_t(pe | (model_.kind() == ProcessorModel::k80286 ? 0xFFF0 : 0x0010));
}

void NativeProtectedMode::Enter(uint32_t gdt_base, uint16_t gdt_limit, uint32_t idt_base, uint16_t idt_limit) {
  gdt_base_ = gdt_base;
  gdt_limit_ = gdt_limit;
  LoadIdt(idt_base, idt_limit);
  protected_ = true;
}

void NativeProtectedMode::LoadIdt(uint32_t base, uint16_t limit) {
  idt_base_ = model_.has_32bit() ? base : base & 0xFFFFFF;
  idt_limit_ = limit;
}

void NativeProtectedMode::ClearProtectionEnable() {
  if (!model_.has_32bit()) throw std::logic_error("the 80286 leaves protected mode only through a reset");
  protected_ = false;
}

void NativeProtectedMode::Reset() {
  protected_ = false;
  gdt_base_ = 0;
  gdt_limit_ = 0;
  idt_base_ = 0;
  idt_limit_ = 0x03FF;
}

uint32_t NativeProtectedMode::BaseOf(const cpu::SegmentDescriptor& d) const {
  return d.base() | (model_.has_32bit() ? uint32_t(d.reserved >> 8) << 24 : 0);
}

bool NativeProtectedMode::Lookup(uint16_t selector, cpu::SegmentDescriptor* d) {
  if (cpu::IsNullSelector(selector) || cpu::SelectorInLdt(selector) ||
      uint32_t(cpu::SelectorIndex(selector)) + 7 > gdt_limit_)
    return false;
  *d = machine_.memory().Read<cpu::SegmentDescriptor>(gdt_base_ + cpu::SelectorIndex(selector));
  return true;
}

uint32_t NativeProtectedMode::Linear(uint16_t selector, uint32_t offset, uint32_t length) {
  if (!protected_) throw std::logic_error("selector access in real mode");
  if (machine_.faults().Hit("pm.exception")) Raise(kGeneralProtection);
  cpu::SegmentDescriptor d;
  if (!Lookup(selector, &d) || !d.present() || !d.is_segment() || length == 0 || offset + uint64_t(length) - 1 > d.limit)
    Raise(kGeneralProtection);
  const uint32_t linear = BaseOf(d) + offset;
  return machine_.memory().a20() ? linear : linear & ~0x100000u;
}

void NativeProtectedMode::Raise(uint8_t vector) {
  const uint32_t entry = uint32_t(vector) * 8;
  if (!protected_ || entry + 7 > idt_limit_) throw Shutdown("no gate for exception " + std::to_string(vector));
  const Gate gate = machine_.memory().Read<Gate>(idt_base_ + entry);
  const uint8_t type = gate.type & 0x1F;
  const bool gate286 = type == 0x06 || type == 0x07;
  const bool gate386 = (type == 0x0E || type == 0x0F) && model_.has_32bit();
  if (!(gate.type & 0x80) || !(gate286 || gate386)) throw Shutdown("bad gate for exception " + std::to_string(vector));
  cpu::SegmentDescriptor code;
  if (!Lookup(gate.selector, &code) || !code.present() || !code.is_code()) throw Shutdown("gate without a code segment");
  // Native code segments are paragraph-aligned: the descriptor's base names the segment.
  const uint32_t base = BaseOf(code);
  const uint32_t offset = gate.offset | (gate386 ? uint32_t(gate.offset_high) << 16 : 0);
  const FarProc handler{uint16_t(offset + (base & 0xF)), uint16_t(base >> 4)};
  Regs regs;
  regs.ax = vector;
  if (!machine_.code().FarCall<InterruptHandler>(handler, regs))
    throw Shutdown("exception handler not found");
  throw Shutdown("exception handler returned to the faulting access");
}

}  // namespace vt
