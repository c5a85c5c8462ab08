/*
 * Builds a descriptor table in machine memory and hands out selectors into it. Allocate fills the
 * next free slot for the code, data and API calls, Store turns its result into an API code and
 * writes the selector to the caller's variable, Enter points the processor at the table, and
 * Linear checks an access against the same descriptors. Slots are not given back singly; the whole
 * table is freed with the object.
 */
#include "platform/extender/dos_extender.h"

#include <cstring>
#include <stdexcept>

#include "platform/cpu/cpu.h"
#include "platform/cpu/descriptor.h"
#include "platform/machine.h"

namespace vt {

using cpu::SegmentDescriptor;

DosExtender::DosExtender(Machine& machine) : machine_(machine) {
  const uint16_t paragraphs = kDescriptors * sizeof(SegmentDescriptor) / 16;
  const auto block = machine.mcb().Allocate(paragraphs, machine.psp());
  if (block.error != McbChain::kOk) throw std::runtime_error("no memory for the descriptor table");
  table_segment_ = block.value;
  std::memset(machine.memory().Span(FarPtr{0, table_segment_}, paragraphs * 16u), 0, paragraphs * 16u);
}

DosExtender::~DosExtender() { machine_.mcb().Free(table_segment_); }

std::optional<uint16_t> DosExtender::Allocate(uint32_t base, uint16_t limit, uint8_t access) {
  if (used_ >= kDescriptors) return std::nullopt;
  SegmentDescriptor d;
  d.limit = limit;
  d.set_base(base);
  d.access = access;
  // A selector is the slot's byte offset, with the table and privilege bits 0. With 8-byte
  // descriptors the first one handed out is 8, as slot 0 stays null.
  const uint16_t selector = uint16_t(used_ * sizeof(SegmentDescriptor));
  machine_.memory().at<SegmentDescriptor>(FarPtr{selector, table_segment_}) = d;
  ++used_;
  return selector;
}

std::optional<uint16_t> DosExtender::CodeSelector(uint32_t base, uint16_t limit) {
  return Allocate(base, limit, SegmentDescriptor::kCodeAccess);
}

std::optional<uint16_t> DosExtender::DataSelector(uint32_t base, uint16_t limit) {
  return Allocate(base, limit, SegmentDescriptor::kDataAccess);
}

uint16_t DosExtender::Store(std::optional<uint16_t> selector, FarPtr selector_variable) {
  if (!selector) return kNoDescriptor;
  MachineMemory& memory = machine_.memory();
  memory.Write<uint16_t>(memory.Linear(selector_variable), *selector);
  return kOk;
}

uint16_t DosExtender::DosGetBiosSeg(FarPtr selector_variable) {
  // An injected code of 0 becomes kNoDescriptor, so the fault cannot pass for kOk.
  if (auto code = machine_.faults().Hit("extender.biosseg")) return uint16_t(*code ? *code : kNoDescriptor);
  return Store(DataSelector(uint32_t(Machine::kBiosDataSegment) * 16, kBiosDataLimit), selector_variable);
}

uint16_t DosExtender::DosMapRealSeg(uint16_t segment, uint32_t length, FarPtr selector_variable) {
  if (auto code = machine_.faults().Hit("extender.maprealseg")) return uint16_t(*code ? *code : kNoDescriptor);
  if (length == 0 || length > 0x10000) return kInvalidParameter;
  // The limit is the last valid offset: a length of 0x10000 gives 0xFFFF, and a length of 0 would
  // have given the same.
  return Store(DataSelector(uint32_t(segment) * 16, uint16_t(length - 1)), selector_variable);
}

void DosExtender::Enter(cpu::Cpu& processor) const {
  processor.EnterProtectedMode(
      cpu::DescriptorTableRegister{uint32_t(table_segment_) * 16, uint16_t(kDescriptors * sizeof(SegmentDescriptor) - 1)});
}

std::optional<uint32_t> DosExtender::Linear(uint16_t selector, uint16_t offset, uint16_t size, bool write) const {
  const uint16_t index = cpu::SelectorIndex(selector);
  if (cpu::IsNullSelector(selector) || cpu::SelectorInLdt(selector) || index / sizeof(SegmentDescriptor) >= used_)
    return std::nullopt;
  const auto& d = machine_.memory().at<SegmentDescriptor>(FarPtr{index, table_segment_});
  if (!d.present() || !d.is_data() || (write && !(d.access & SegmentDescriptor::kWritable))) return std::nullopt;
  // Size 0 is refused first because the - 1 would wrap at offset 0. The sum is 32-bit: offset
  // 0xFFFF with size 2 gives 0x10000 and fails instead of wrapping to 0.
  if (size == 0 || uint32_t(offset) + size - 1 > d.limit) return std::nullopt;
  return d.base() + offset;
}

}  // namespace vt
