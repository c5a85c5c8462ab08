// The segment-load plan: which loads of a block leave their register as it was (a value
// the block itself just set, to the selector its context holds), and the descriptor
// watches that let protected-mode blocks read no table at run time.
#include "platform/cpu/translator/block_emitter.h"

#if defined(__x86_64__)
#include <cstring>

#include "platform/cpu/descriptor.h"
#include "platform/cpu/translator/emitter_support.h"
#include "platform/machine.h"

namespace vt::cpu {

using namespace emitter;

// The value a segment load at k takes, where the block itself just set it: a register
// loaded from a segment register or an immediate (with only segment loads after), or
// what the push right before put on the stack.
std::optional<uint16_t> BlockEmitter::KnownLoadValue(size_t k) const {
  const DecodedInstruction& d = decoded_[k];
  const H h = PlainForm(d.handler);
  if (h == H::mov_seg_r16) {
    for (size_t j = k; j-- > 0;) {
      const DecodedInstruction& before = decoded_[j];
      const H b = PlainForm(before.handler);
      if (b == H::mov_seg_r16) continue;
      if (b == H::mov_r16_seg && before.op.rm == d.op.rm) return SegmentOf(before.op.sub).selector;
      if (b == H::mov_r16_imm && before.op.rm == d.op.rm) return before.op.imm;
      return std::nullopt;
    }
    return std::nullopt;
  }
  if (h == H::pop_seg && k > 0) {
    const DecodedInstruction& before = decoded_[k - 1];
    const H b = PlainForm(before.handler);
    if (b == H::push_seg) return SegmentOf(before.op.sub).selector;
    if (b == H::push_imm) return before.op.imm;
  }
  return std::nullopt;
}

// The table holds `descriptor` for `selector` now: the block watches those 8 bytes and
// goes when they change, so it needs no look at run time.
bool BlockEmitter::WatchDescriptor(uint16_t selector, uint64_t descriptor) {
  if (IsNullSelector(selector) || SelectorInLdt(selector) || uint32_t(selector | 7) > context_.gdt.limit)
    return false;
  const uint32_t address = context_.gdt.base + SelectorIndex(selector);
  uint64_t table = 0;
  std::memcpy(&table, translator_.cpu_.memory_.Span(address, sizeof table), sizeof table);
  if (table != descriptor) return false;
  block_.read_ahead.emplace_back(address, address + 7);
  return true;
}

// Segment loads that leave their register as it was: nothing to check in real mode; in
// protected mode the table holds the descriptor now, and the block goes when it changes.
void BlockEmitter::PlanSegmentLoads() {
  same_load_.assign(covered_, false);
  for (size_t k = 0; k < covered_; ++k) {
    const std::optional<uint16_t> value = KnownLoadValue(k);
    const SegmentCache& c = SegmentOf(decoded_[k].op.sub);
    if (!value || *value != c.selector) continue;
    if (context_.protected_mode && !WatchDescriptor(c.selector, c.descriptor)) continue;
    same_load_[k] = true;
  }
}

}  // namespace vt::cpu

#endif
