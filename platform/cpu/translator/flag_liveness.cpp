#include "platform/cpu/translator/flag_liveness.h"

#include "platform/cpu/alu.h"
#include "platform/cpu/instruction_forms.h"

namespace vt::cpu {
namespace {

using H = HandlerId;

constexpr uint16_t kCarryOverflow = flag::kCarry | flag::kOverflow;

}  // namespace

FlagUse FlagUseOf(const DecodedInstruction& d) {
  const H h = PlainForm(d.handler);
  const InstructionForm& form = FormOf(h);
  if (h == H::shift_m8 || h == H::shift_m16 || h == H::shift_r8 || h == H::shift_r16) {
    // By a count of 0 nothing; rotates leave CF and OF, RCL and RCR read CF.
    if ((d.op.imm & 31) == 0) return {};
    if (d.op.sub == alu::kRcl || d.op.sub == alu::kRcr) return {flag::kCarry, kCarryOverflow};
    if (d.op.sub < alu::kShl) return {0, kCarryOverflow};
  }
  return {form.flags_read, form.flags_written};
}

FlagLiveness::FlagLiveness(const std::vector<FlagUse>& uses, const std::vector<bool>& may_exit,
                           uint16_t live_at_end)
    : uses_(uses), live_after_(uses.size(), FlagUse::kAll) {
  uint16_t live = live_at_end;
  for (size_t i = uses.size(); i-- > 0;) {
    live_after_[i] = live;
    live = uint16_t((live & ~uses[i].writes) | uses[i].reads);
    if (may_exit[i]) live = FlagUse::kAll;
  }
  live_at_entry_ = live;
}

}  // namespace vt::cpu
