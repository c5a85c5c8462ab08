#include "platform/cpu/translator/stack_guard.h"

#include <algorithm>

#include "platform/cpu/cpu_state.h"
#include "platform/cpu/instruction_forms.h"

namespace vt::cpu {
namespace {

using H = HandlerId;

constexpr uint8_t kStackPointer = 2 * kSP;  // its offset in the register file

using Stack = InstructionForm::Stack;

// Whether an instruction that is no stack access of its own may change SP: a word
// register form naming SP, and the frame instructions.
bool MayChangeStackPointer(const DecodedInstruction& d) {
  const Stack use = FormOf(d.handler).stack;
  if (use == Stack::kChangesSp) return true;
  return use == Stack::kWordRegister && (d.op.rm == kStackPointer || d.op.reg == kStackPointer);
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
    switch (FormOf(h).stack) {
      case Stack::kPush:
        if (!fits(sp - 2, sp - 2)) return;
        write(sp - 2, sp - 2);
        sp -= 2;
        break;
      case Stack::kPushFar:
        if (!fits(sp - 4, sp - 2)) return;
        write(sp - 4, sp - 2);
        sp -= 4;
        break;
      case Stack::kPop:
        read(sp, sp);
        sp += 2;
        break;
      case Stack::kPopFar:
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
