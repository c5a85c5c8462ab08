#include "platform/cpu/flag_liveness.h"

#include "platform/cpu/alu.h"

namespace vt::cpu {
namespace {

using H = HandlerId;

constexpr uint16_t kCarryOverflow = flag::kCarry | flag::kOverflow;

bool In(H h, H first, H last) { return uint16_t(h) >= uint16_t(first) && uint16_t(h) <= uint16_t(last); }

// What condition n of Jcc tests.
uint16_t ConditionReads(int n) {
  static constexpr uint16_t kReads[8] = {
      flag::kOverflow, flag::kCarry, flag::kZero, flag::kCarry | flag::kZero, flag::kSign, flag::kParity,
      flag::kSign | flag::kOverflow, flag::kSign | flag::kOverflow | flag::kZero};
  return kReads[n / 2];
}

}  // namespace

FlagUse FlagUseOf(const DecodedInstruction& d) {
  const H h = PlainForm(d.handler);
  constexpr uint16_t all = FlagUse::kAll;
  for (H first : {H::alu_m8_r8_0, H::alu_m16_r16_0, H::alu_r8_m8_0, H::alu_r16_m16_0, H::alu_m8_imm_0,
                  H::alu_m16_imm_0, H::alu_r8_r8_0, H::alu_r16_r16_0, H::alu_r8_imm_0, H::alu_r16_imm_0}) {
    if (!In(h, first, H(uint16_t(first) + 7))) continue;
    const int n = int(h) - int(first);
    return {uint16_t(n == alu::kAdc || n == alu::kSbb ? flag::kCarry : 0), all};
  }
  if (In(h, H::jcc_0, H::jcc_15)) return {ConditionReads(int(h) - int(H::jcc_0)), 0};
  switch (h) {
    case H::test_m8_r8: case H::test_m16_r16: case H::test_m8_imm: case H::test_m16_imm:
    case H::test_r8_r8: case H::test_r16_r16: case H::test_r8_imm: case H::test_r16_imm:
    case H::neg_m8: case H::neg_m16: case H::neg_r8: case H::neg_r16:
      return {0, all};
    case H::inc_m8: case H::inc_m16: case H::dec_m8: case H::dec_m16:
    case H::inc_r8: case H::inc_r16: case H::dec_r8: case H::dec_r16:
      return {0, uint16_t(all & ~flag::kCarry)};
    case H::mul_m8: case H::mul_m16: case H::imul_m8: case H::imul_m16:
    case H::mul_r8: case H::mul_r16: case H::imul_r8: case H::imul_r16:
      return {0, kCarryOverflow};
    case H::shift_m8: case H::shift_m16: case H::shift_r8: case H::shift_r16:
      if ((d.op.imm & 31) == 0) return {};
      if (d.op.sub == alu::kRcl || d.op.sub == alu::kRcr) return {flag::kCarry, kCarryOverflow};
      return {0, d.op.sub < alu::kShl ? kCarryOverflow : all};
    case H::clc: case H::stc:
      return {0, flag::kCarry};
    case H::cmc:
      return {flag::kCarry, flag::kCarry};
    default:
      return {};
  }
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
