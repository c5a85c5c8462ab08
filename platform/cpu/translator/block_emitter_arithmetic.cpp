// The block emitter's ALU operations, TEST, INC and DEC, NOT and NEG, MUL and IMUL,
// shifts and rotates, and the guest flags they leave.
#include "platform/cpu/translator/block_emitter.h"

#if defined(__x86_64__)
#include "platform/cpu/alu.h"
#include "platform/cpu/translator/emitter_support.h"
#include "platform/cpu/translator/translation_area.h"

namespace vt::cpu {

using namespace emitter;

namespace {

constexpr uint32_t kCarryOverflow = packed_flags::kCarry | packed_flags::kOverflow;

}  // namespace

std::optional<bool> BlockEmitter::EmitArithmetic(size_t k) {
  const Op& op = decoded_[k].op;
  const H h = PlainForm(decoded_[k].handler);
  Xbyak::RegExp m;
  if (IsAluGroup(h, H::alu_r8_r8_0) || IsAluGroup(h, H::alu_r16_r16_0) || IsAluGroup(h, H::alu_r8_imm_0) ||
      IsAluGroup(h, H::alu_r16_imm_0)) {
    const bool wide = IsAluGroup(h, H::alu_r16_r16_0) || IsAluGroup(h, H::alu_r16_imm_0);
    const bool imm = IsAluGroup(h, H::alu_r8_imm_0) || IsAluGroup(h, H::alu_r16_imm_0);
    const H first = wide ? (imm ? H::alu_r16_imm_0 : H::alu_r16_r16_0) : (imm ? H::alu_r8_imm_0 : H::alu_r8_r8_0);
    const int n = Index(h, first);
    if (n == alu::kAdc || n == alu::kSbb) CarryIn();
    if (wide && imm) Alu(n, Word(op.rm), Imm16(op.imm));
    else if (wide) Alu(n, Word(op.rm), Word(op.reg));
    else if (imm) Alu(n, Byte(op.rm), uint32_t(uint8_t(op.imm)));
    else Alu(n, Byte(op.rm), Byte(op.reg));
    FlagsOut(k);
    return true;
  }
  for (H first : {H::alu_m8_r8_0, H::alu_m16_r16_0, H::alu_r8_m8_0, H::alu_r16_m16_0, H::alu_m8_imm_0,
                  H::alu_m16_imm_0}) {
    if (!IsAluGroup(h, first)) continue;
    const int n = Index(h, first);
    const bool wide = first == H::alu_m16_r16_0 || first == H::alu_r16_m16_0 || first == H::alu_m16_imm_0;
    const bool to_memory = first != H::alu_r8_m8_0 && first != H::alu_r16_m16_0;
    if (!Operand(k, wide ? 2 : 1, to_memory && n != alu::kCmp, &m)) return false;
    // A byte register only read: taken out first (that changes the host flags).
    const bool reads_byte = first == H::alu_m8_r8_0 || (first == H::alu_r8_m8_0 && n == alu::kCmp);
    const Xbyak::Reg8 source = reads_byte ? ByteSource(op.reg) : Byte(0);
    if (n == alu::kAdc || n == alu::kSbb) CarryIn();
    if (first == H::alu_m16_imm_0) Alu(n, word_ptr(m), Imm16(op.imm));
    else if (first == H::alu_m8_imm_0) Alu(n, byte_ptr(m), uint32_t(uint8_t(op.imm)));
    else if (first == H::alu_m16_r16_0) Alu(n, word_ptr(m), Word(op.reg));
    else if (first == H::alu_r16_m16_0) Alu(n, Word(op.reg), word_ptr(m));
    else if (first == H::alu_m8_r8_0) Alu(n, byte_ptr(m), source);
    else if (reads_byte) Alu(n, source, byte_ptr(m));
    else WithByte(op.reg, [&](const Xbyak::Reg8& r) { Alu(n, r, byte_ptr(m)); });
    FlagsOut(k);
    return true;
  }
  switch (h) {
    case H::test_r8_r8:
      test(Byte(op.rm), Byte(op.reg));
      FlagsOut(k);
      return true;
    case H::test_r16_r16: test(Word(op.rm), Word(op.reg)); FlagsOut(k); return true;
    case H::test_r8_imm: test(Byte(op.rm), uint8_t(op.imm)); FlagsOut(k); return true;
    case H::test_r16_imm: test(Word(op.rm), Imm16(op.imm)); FlagsOut(k); return true;
    case H::test_m8_r8:
      if (!Operand(k, 1, false, &m)) return false;
      test(byte_ptr(m), ByteSource(op.reg));
      FlagsOut(k);
      return true;
    case H::test_m16_r16:
      if (!Operand(k, 2, false, &m)) return false;
      test(word_ptr(m), Word(op.reg));
      FlagsOut(k);
      return true;
    case H::test_m8_imm:
      if (!Operand(k, 1, false, &m)) return false;
      test(byte_ptr(m), uint8_t(op.imm));
      FlagsOut(k);
      return true;
    case H::test_m16_imm:
      if (!Operand(k, 2, false, &m)) return false;
      test(word_ptr(m), Imm16(op.imm));
      FlagsOut(k);
      return true;

    case H::inc_r8: case H::dec_r8: case H::inc_r16: case H::dec_r16: {
      const bool wide = h == H::inc_r16 || h == H::dec_r16;
      const bool up = h == H::inc_r8 || h == H::inc_r16;
      if (CapturesFlags(k) && (liveness_.live_after(k) & flag::kCarry)) CarryIn();
      if (wide) up ? inc(Word(op.rm)) : dec(Word(op.rm));
      else up ? inc(Byte(op.rm)) : dec(Byte(op.rm));
      FlagsOut(k);
      return true;
    }
    case H::inc_m8: case H::dec_m8: case H::inc_m16: case H::dec_m16: {
      const bool wide = h == H::inc_m16 || h == H::dec_m16;
      const bool up = h == H::inc_m8 || h == H::inc_m16;
      if (!Operand(k, wide ? 2 : 1, true, &m)) return false;
      if (CapturesFlags(k) && (liveness_.live_after(k) & flag::kCarry)) CarryIn();
      if (wide) up ? inc(word_ptr(m)) : dec(word_ptr(m));
      else up ? inc(byte_ptr(m)) : dec(byte_ptr(m));
      FlagsOut(k);
      return true;
    }
    case H::not_r8: not_(Byte(op.rm)); return true;
    case H::not_r16: not_(Word(op.rm)); return true;
    case H::neg_r8: neg(Byte(op.rm)); FlagsOut(k); return true;
    case H::neg_r16: neg(Word(op.rm)); FlagsOut(k); return true;
    case H::not_m8: case H::not_m16: case H::neg_m8: case H::neg_m16: {
      const bool wide = h == H::not_m16 || h == H::neg_m16;
      if (!Operand(k, wide ? 2 : 1, true, &m)) return false;
      const Xbyak::Address a = wide ? word_ptr(m) : byte_ptr(m);
      if (h == H::not_m8 || h == H::not_m16) {
        not_(a);
      } else {
        neg(a);
        FlagsOut(k);
      }
      return true;
    }

    case H::mul_r8: mul(Byte(op.rm)); MergeCarryOverflow(k); return true;
    case H::mul_r16: mul(Word(op.rm)); MergeCarryOverflow(k); return true;
    case H::imul_r8: imul(Byte(op.rm)); MergeCarryOverflow(k); return true;
    case H::imul_r16: imul(Word(op.rm)); MergeCarryOverflow(k); return true;
    case H::mul_m8: case H::mul_m16: case H::imul_m8: case H::imul_m16: {
      const bool wide = h == H::mul_m16 || h == H::imul_m16;
      if (!Operand(k, wide ? 2 : 1, false, &m)) return false;
      const Xbyak::Address a = wide ? word_ptr(m) : byte_ptr(m);
      if (h == H::mul_m8 || h == H::mul_m16) mul(a);
      else imul(a);
      MergeCarryOverflow(k);
      return true;
    }

    case H::shift_r8: case H::shift_r16: case H::shift_m8: case H::shift_m16: {
      const bool wide = h == H::shift_r16 || h == H::shift_m16;
      const bool memory = h == H::shift_m8 || h == H::shift_m16;
      const int count = op.imm & 31;
      if (memory && !Operand(k, wide ? 2 : 1, true, &m)) return false;
      if (count == 0) return true;
      if (op.sub == alu::kRcl || op.sub == alu::kRcr) CarryIn();
      if (memory) Shift(op.sub, wide ? word_ptr(m) : byte_ptr(m), count);
      else if (wide) Shift(op.sub, Word(op.rm), count);
      else Shift(op.sub, Byte(op.rm), count);
      if (op.sub < alu::kShl) MergeCarryOverflow(k);
      else FlagsOut(k);
      return true;
    }
    default:
      return std::nullopt;
  }
}

template <class F>
void BlockEmitter::WithByte(uint8_t offset, F f) {
  // AH..BH cannot be named beside a REX prefix: swap with the low byte around it.
  if (offset & 1) {
    const Xbyak::Reg8 lo(offset / 2), hi(4 + offset / 2);
    xchg(lo, hi);
    f(lo);
    xchg(lo, hi);
  } else {
    f(Byte(offset));
  }
}

// A Jcc right after instruction k that tests only flags k writes takes them from the
// host; the flags word needs them only as far as they are live after the jump.
bool BlockEmitter::JumpTakesHostFlags(size_t k) const {
  if (k + 1 >= covered_ || !In(PlainForm(decoded_[k + 1].handler), H::jcc_0, H::jcc_15)) return false;
  return (FlagUseOf(decoded_[k + 1]).reads & ~FlagUseOf(decoded_[k]).writes) == 0;
}

bool BlockEmitter::CapturesFlags(size_t k) const { return !JumpTakesHostFlags(k) && liveness_.needed(k); }

void BlockEmitter::FlagsOut(size_t k) {
  if (JumpTakesHostFlags(k)) {
    fresh_ = true;
    deferred_ = k;
    return;
  }
  if (!CapturesFlags(k)) return;
  CaptureFlags(*this);
  fresh_ = true;
}

// After the jump, on one of its paths: the host flags are still the producer's. One
// that keeps CF (INC, DEC) takes it from the producer before it, or leaves the word's.
// The flags word lacks the producer's flags, and CF where it is taken from the one before.
bool BlockEmitter::FlagsForLinkNeeded(uint16_t live) const {
  const uint16_t writes = FlagUseOf(decoded_[*deferred_]).writes;
  const bool carry_again = !(writes & flag::kCarry) && CarryFrom(*deferred_) >= 0;
  return (live & (writes | (carry_again ? flag::kCarry : 0))) != 0;
}

void BlockEmitter::FlagsForLink(uint16_t live) {
  const uint16_t writes = FlagUseOf(decoded_[*deferred_]).writes;
  if (!FlagsForLinkNeeded(live)) return;
  if (writes & flag::kCarry) {
    CaptureFlags(*this);
    return;
  }
  if (const int carry = CarryFrom(*deferred_); carry >= 0) {
    CaptureFlags(*this);
    RedoProducer(*this, size_t(carry));
    setc(r10b);
    movzx(r10d, r10b);
    shl(r10d, packed_flags::kShift);
    and_(r9d, ~packed_flags::kCarry);
    or_(r9d, r10d);
    return;
  }
  mov(r10d, r9d);
  CaptureFlags(*this);
  and_(r10d, packed_flags::kCarry);
  and_(r9d, ~packed_flags::kCarry);
  or_(r9d, r10d);
}

void BlockEmitter::MergeCarryOverflow(size_t k) {
  if (!liveness_.needed(k)) return;
  setc(r10b);
  seto(r11b);
  and_(r9d, ~kCarryOverflow);
  or_(r9b, r11b);
  movzx(r10d, r10b);
  shl(r10d, packed_flags::kShift);
  or_(r9d, r10d);
}

void BlockEmitter::CarryIn() { bt(r9d, packed_flags::kShift); }

template <class B>
void BlockEmitter::Alu(int n, const Xbyak::Operand& a, const B& b) {
  EmitAlu(*this, n, a, b);
}

void BlockEmitter::Shift(int n, const Xbyak::Operand& a, int count) {
  switch (n) {
    case alu::kRol: rol(a, count); break;
    case alu::kRor: ror(a, count); break;
    case alu::kRcl: rcl(a, count); break;
    case alu::kRcr: rcr(a, count); break;
    case alu::kShr: shr(a, count); break;
    case alu::kSar: sar(a, count); break;
    default: shl(a, count); break;
  }
}

}  // namespace vt::cpu

#endif
