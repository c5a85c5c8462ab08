#include "platform/cpu/stack_guard.h"

#include <algorithm>

#include "platform/cpu/cpu_state.h"

namespace vt::cpu {
namespace {

using H = HandlerId;

constexpr uint8_t kStackPointer = 2 * kSP;  // its offset in the register file

// Whether an instruction that is no stack access of its own may change SP: any word
// register form naming SP, and the frame instructions.
bool MayChangeStackPointer(const DecodedInstruction& d) {
  const H h = PlainForm(d.handler);
  const Op& op = d.op;
  const auto in = [h](H first, H last) { return uint16_t(h) >= uint16_t(first) && uint16_t(h) <= uint16_t(last); };
  if (h == H::enter || h == H::leave) return true;
  const bool word_register_form =
      in(H::alu_r16_r16_0, H::alu_r16_r16_7) || in(H::alu_r16_imm_0, H::alu_r16_imm_7) ||
      in(H::alu_r16_m16_0, H::alu_r16_m16_7) || h == H::mov_r16_r16 || h == H::mov_r16_imm || h == H::mov_r16_m16 ||
      h == H::mov_r16_seg || h == H::lea || h == H::xchg_r16_r16 || h == H::inc_r16 || h == H::dec_r16 ||
      h == H::not_r16 || h == H::neg_r16 || h == H::shift_r16;
  return word_register_form && (op.rm == kStackPointer || op.reg == kStackPointer);
}

}  // namespace

StackGuard::StackGuard(const std::vector<DecodedInstruction>& decoded, size_t count)
    : covered_(count, false), first_(count) {
  int sp = 0;  // SP now, from SP at entry
  const auto fits = [&](int lo, int hi) {
    return !writes_ || (std::max(hi, write_hi_) + 2 - std::min(lo, write_lo_) <= kMaxWriteBytes);
  };
  const auto write = [&](int lo, int hi) {
    write_lo_ = writes_ ? std::min(write_lo_, lo) : lo;
    write_hi_ = writes_ ? std::max(write_hi_, hi) : hi;
    writes_ = true;
  };
  const auto read = [&](int lo, int hi) {
    read_lo_ = reads_ ? std::min(read_lo_, lo) : lo;
    read_hi_ = reads_ ? std::max(read_hi_, hi) : hi;
    reads_ = true;
  };
  for (size_t k = 0; k < count; ++k) {
    const DecodedInstruction& d = decoded[k];
    const H h = PlainForm(d.handler);
    switch (h) {
      case H::push_r16: case H::push_imm: case H::push_seg: case H::push_m16:
      case H::call_near:
        if (!fits(sp - 2, sp - 2)) return;
        write(sp - 2, sp - 2);
        sp -= 2;
        break;
      case H::call_far:
        if (!fits(sp - 4, sp - 2)) return;
        write(sp - 4, sp - 2);
        sp -= 4;
        break;
      case H::pop_r16: case H::pop_seg: case H::pop_m16: case H::ret_near:
        read(sp, sp);
        sp += 2;
        break;
      case H::ret_far:
        read(sp, sp + 2);
        break;
      default:
        if (MayChangeStackPointer(d)) return;
        continue;
    }
    if (first_ == count) first_ = k;
    covered_[k] = true;
    // Past a pop into SP, or a return's release of its arguments, SP is not known.
    if ((h == H::pop_r16 && d.op.reg == kStackPointer) || h == H::ret_near || h == H::ret_far) return;
  }
}

}  // namespace vt::cpu
