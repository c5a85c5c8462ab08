#include "platform/cpu/translator/flag_liveness.h"

#include "platform/cpu/alu.h"
#include "platform/cpu/instruction_forms.h"

namespace vt::cpu {
namespace {

using H = HandlerId;

constexpr uint16_t kCarryOverflow = flag::kCarry | flag::kOverflow;
constexpr uint16_t kAllBytes = 0xFFFF;
constexpr uint16_t kStackPointerBytes = uint16_t(3u << OffsetOf(kSP));

uint16_t ByteOf(uint8_t offset) { return uint16_t(1u << offset); }
uint16_t WordOf(uint8_t offset) { return uint16_t(3u << offset); }

bool InGroup(H h, H first) { return uint16_t(h) >= uint16_t(first) && uint16_t(h) < uint16_t(first) + 8; }

}  // namespace

uint16_t RebuildSources(const DecodedInstruction& d) {
  const H h = PlainForm(d.handler);
  const Op& op = d.op;
  uint16_t bytes = 0;
  int n = alu::kCmp;
  if (InGroup(h, H::alu_r16_r16_0)) {
    n = int(h) - int(H::alu_r16_r16_0);
    if (n == alu::kAdd && op.rm == op.reg) return 0;
    bytes = WordOf(op.rm) | WordOf(op.reg);
  } else if (InGroup(h, H::alu_r8_r8_0)) {
    n = int(h) - int(H::alu_r8_r8_0);
    if (n == alu::kAdd && op.rm == op.reg) return 0;
    bytes = ByteOf(op.rm) | ByteOf(op.reg);
  } else if (InGroup(h, H::alu_r16_imm_0)) {
    n = int(h) - int(H::alu_r16_imm_0);
    bytes = WordOf(op.rm);
  } else if (InGroup(h, H::alu_r8_imm_0)) {
    n = int(h) - int(H::alu_r8_imm_0);
    bytes = ByteOf(op.rm);
  } else if (h == H::test_r16_r16) {
    bytes = WordOf(op.rm) | WordOf(op.reg);
  } else if (h == H::test_r8_r8) {
    bytes = ByteOf(op.rm) | ByteOf(op.reg);
  } else if (h == H::test_r16_imm || h == H::neg_r16) {
    bytes = WordOf(op.rm);
  } else if (h == H::test_r8_imm || h == H::neg_r8) {
    bytes = ByteOf(op.rm);
  } else {
    return 0;
  }
  if (n == alu::kAdc || n == alu::kSbb || (bytes & kStackPointerBytes)) return 0;
  return bytes;
}

uint16_t RegisterBytesWritten(const DecodedInstruction& d) {
  const Op& op = d.op;
  switch (PlainForm(d.handler)) {
    case H::mov_r8_r8: case H::mov_r8_imm: return ByteOf(op.rm);
    case H::mov_r8_m8: return ByteOf(op.reg);
    case H::mov_r16_r16: case H::mov_r16_imm: case H::mov_r16_seg: return WordOf(op.rm);
    case H::mov_r16_m16: return WordOf(op.reg);
    case H::mov_m8_r8: case H::mov_m16_r16: case H::mov_m8_imm: case H::mov_m16_imm: case H::mov_m16_seg:
      return 0;
    case H::push_r16: case H::push_imm: case H::push_seg: case H::call_near: case H::ret_near:
      return kStackPointerBytes;
    case H::jmp_near: return 0;
    // Producers of their own, for what they leave of an earlier producer's operands.
    case H::inc_r16: case H::dec_r16: return WordOf(op.rm);
    case H::inc_r8: case H::dec_r8: return ByteOf(op.rm);
    case H::inc_m8: case H::inc_m16: case H::dec_m8: case H::dec_m16: return 0;
    default: return kAllBytes;
  }
}

std::vector<int> RebuildPlan(const std::vector<DecodedInstruction>& block, size_t covered) {
  std::vector<int> plan(covered + 1, -1);
  int producer = -1;
  uint16_t sources = 0;
  for (size_t i = 0; i < covered; ++i) {
    plan[i] = producer;
    if (FlagUseOf(block[i]).writes) {
      // Rebuilt whole or not at all: a producer of only some flags leaves the rest to the word.
      sources = FlagUseOf(block[i]).writes == FlagUse::kAll ? RebuildSources(block[i]) : 0;
      producer = sources ? int(i) : -1;
    } else if (RegisterBytesWritten(block[i]) & sources) {
      producer = -1;
    }
  }
  plan[covered] = producer;
  return plan;
}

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
