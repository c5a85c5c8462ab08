// The flag plan of a block: where each instruction's flags must be taken, from the
// flags the block's own instructions and the blocks after it read (FlagLiveness).
#include "platform/cpu/translator/block_emitter.h"

#if defined(__x86_64__)
#include "platform/cpu/translator/emitter_support.h"

namespace vt::cpu {

using namespace emitter;

void BlockEmitter::ComputeFlagLiveness() {
  // First the code read ahead: a direct write there checks for code, so it may exit.
  uint16_t live_at_end = LiveAtEnd();
  // An exit whose stub rebuilds the flags needs none from the flags word.
  rebuild_from_ = RebuildPlan(decoded_, covered_);
  if (covered_ < decoded_.size() && rebuild_from_[covered_] >= 0) live_at_end = 0;
  // A Jcc after INC or DEC takes CF on its paths from the producer before them.
  if (covered_ >= 2 && JumpTakesHostFlags(covered_ - 2) &&
      !(FlagUseOf(decoded_[covered_ - 2]).writes & flag::kCarry) && CarryFrom(covered_ - 2) >= 0)
    live_at_end &= uint16_t(~flag::kCarry);
  std::vector<FlagUse> uses;
  std::vector<bool> takes_word;
  for (size_t i = 0; i < covered_; ++i) {
    uses.push_back(FlagUseOf(decoded_[i]));
    takes_word.push_back(MayExit(i) && rebuild_from_[i] < 0);
  }
  if (LinksBack(decoded_, covered_, block_.key.ip)) takes_word[0] = true;
  liveness_ = FlagLiveness(uses, takes_word, live_at_end);
}

// The producer's operation once more on its operands as it left them (ADD, SUB and XOR
// on the value before it, which their inverse gives back; NEG twice), then its flags
// into the word. Its registers come out as they went in.
void BlockEmitter::RebuildFlags(size_t producer) {
  RedoProducer(cold_, producer);
  CaptureFlags(cold_);
}

// The producer's flags in the host flags again.
void BlockEmitter::RedoProducer(Xbyak::CodeGenerator& g, size_t producer) {
  const Op& op = decoded_[producer].op;
  const H h = PlainForm(decoded_[producer].handler);
  const auto again = [&](int n, const Xbyak::Operand& d, const auto& s, bool same) {
    if (n == alu::kAdd) EmitAlu(g, alu::kSub, d, s);
    if (n == alu::kSub && !same) EmitAlu(g, alu::kAdd, d, s);
    if (n == alu::kXor && !same) EmitAlu(g, alu::kXor, d, s);
    EmitAlu(g, n, d, s);
  };
  const bool same = op.rm == op.reg;
  if (IsAluGroup(h, H::alu_r16_r16_0)) again(Index(h, H::alu_r16_r16_0), Word(op.rm), Word(op.reg), same);
  else if (IsAluGroup(h, H::alu_r8_r8_0)) again(Index(h, H::alu_r8_r8_0), Byte(op.rm), Byte(op.reg), same);
  else if (IsAluGroup(h, H::alu_r16_imm_0)) again(Index(h, H::alu_r16_imm_0), Word(op.rm), Imm16(op.imm), false);
  else if (IsAluGroup(h, H::alu_r8_imm_0))
    again(Index(h, H::alu_r8_imm_0), Byte(op.rm), uint32_t(uint8_t(op.imm)), false);
  else if (h == H::test_r16_r16) g.test(Word(op.rm), Word(op.reg));
  else if (h == H::test_r8_r8) g.test(Byte(op.rm), Byte(op.reg));
  else if (h == H::test_r16_imm) g.test(Word(op.rm), Imm16(op.imm));
  else if (h == H::test_r8_imm) g.test(Byte(op.rm), uint8_t(op.imm));
  else if (h == H::neg_r16) for (int i = 0; i < 2; ++i) g.neg(Word(op.rm));
  else if (h == H::neg_r8) for (int i = 0; i < 2; ++i) g.neg(Byte(op.rm));
}

int BlockEmitter::CarryFrom(size_t k) const {
  const int p = rebuild_from_[k];
  if (p < 0 || (RebuildSources(decoded_[size_t(p)]) & RegisterBytesWritten(decoded_[k]))) return -1;
  return p;
}

// The flags the blocks after this one may read: of those it jumps to or calls near, as
// their code stands now (the block goes when that changes), and all of them for an
// exit, a return and a far transfer.
uint16_t BlockEmitter::LiveAtEnd() {
  if (covered_ == 0 || covered_ < decoded_.size()) return FlagUse::kAll;
  const DecodedInstruction& last = decoded_[covered_ - 1];
  const H h = PlainForm(last.handler);
  const uint16_t next_ip = last.op.next_ip();
  if (In(h, H::jcc_0, H::jcc_15) || h == H::jcxz || h == H::loop) {
    live_at_next_ = LiveAtEntry(next_ip);
    live_at_target_ = LiveAtEntry(last.op.imm);
    return live_at_next_ | live_at_target_;
  }
  if (h == H::jmp_near) return LiveAtEntry(last.op.imm);
  if (h == H::call_near) return LiveAtEntry(last.op.imm);
  if (last.ends_block) return FlagUse::kAll;
  return LiveAtEntry(next_ip);
}

uint16_t BlockEmitter::LiveAtEntry(uint16_t ip) {
  std::vector<DecodedInstruction> ahead;
  const size_t covered = DecodeFrom(ip, &ahead);
  for (const DecodedInstruction& d : ahead) {
    const uint32_t first = block_.cs.base + d.op.ip;
    block_.read_ahead.emplace_back(first, first + (d.op.len ? d.op.len - 1 : 0));
  }
  if (covered < ahead.size() || !ahead.back().ends_block) return FlagUse::kAll;
  std::vector<FlagUse> uses;
  std::vector<bool> may_exit;
  for (size_t i = 0; i < covered; ++i) {
    uses.push_back(FlagUseOf(ahead[i]));
    may_exit.push_back(MayExit(ahead[i], false, true, false));
  }
  if (LinksBack(ahead, covered, ip)) may_exit[0] = true;
  return FlagLiveness(uses, may_exit, FlagUse::kAll).live_at_entry();
}

}  // namespace vt::cpu

#endif
