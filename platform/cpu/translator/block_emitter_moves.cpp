// The block emitter's moves: MOV forms, LEA, XCHG, CBW and CWD, the carry flag, NOP, and
// the loads of segment registers.
#include "platform/cpu/translator/block_emitter.h"

#if defined(__x86_64__)
#include "platform/cpu/translator/emitter_support.h"
#include "platform/cpu/translator/translation_area.h"

namespace vt::cpu {

using namespace emitter;

std::optional<bool> BlockEmitter::EmitMove(size_t k) {
  const Op& op = decoded_[k].op;
  const H h = PlainForm(decoded_[k].handler);
  Xbyak::RegExp m;
  switch (h) {
    case H::mov_r8_r8: mov(Byte(op.rm), Byte(op.reg)); return true;
    case H::mov_r16_r16: mov(Word(op.rm), Word(op.reg)); return true;
    case H::mov_r8_imm: mov(Byte(op.rm), uint8_t(op.imm)); return true;
    case H::mov_r16_imm: mov(Word(op.rm), op.imm); return true;
    case H::mov_r16_seg: mov(Word(op.rm), SegmentOf(op.sub).selector); return true;
    case H::mov_m8_r8:
      if (!Operand(k, 1, true, &m)) return false;
      mov(byte_ptr(m), ByteSource(op.reg));
      return true;
    case H::mov_m16_r16:
      if (!Operand(k, 2, true, &m)) return false;
      mov(word_ptr(m), Word(op.reg));
      return true;
    case H::mov_r8_m8:
      if (!Operand(k, 1, false, &m)) return false;
      if (op.reg & 1) {
        // AH..BH: rotated into the low byte around the load (the flags are not the guest's here).
        ror(Dword(op.reg), 8);
        mov(Byte(uint8_t(op.reg - 1)), byte_ptr(m));
        rol(Dword(op.reg), 8);
      } else {
        mov(Byte(op.reg), byte_ptr(m));
      }
      return true;
    case H::mov_r16_m16:
      if (!Operand(k, 2, false, &m)) return false;
      mov(Word(op.reg), word_ptr(m));
      return true;
    case H::mov_m8_imm:
      if (!Operand(k, 1, true, &m)) return false;
      mov(byte_ptr(m), uint8_t(op.imm));
      return true;
    case H::mov_m16_imm:
      if (!Operand(k, 2, true, &m)) return false;
      mov(word_ptr(m), op.imm);
      return true;
    case H::mov_m16_seg:
      if (!Operand(k, 2, true, &m)) return false;
      mov(word_ptr(m), SegmentOf(op.sub).selector);
      return true;
    case H::mov_seg_r16:
      if (!same_load_[k]) CheckSegmentLoad(k, op.sub, Word(op.rm));
      return true;
    case H::mov_seg_m16:
      if (!Operand(k, 2, false, &m)) return false;
      mov(r11w, word_ptr(m));
      CheckSegmentLoad(k, op.sub, r11w);
      return true;
    case H::lea:
      EffectiveOffset(op);
      mov(Word(op.reg), r11w);
      return true;
    case H::xchg_r8_r8: xchg(Byte(op.rm), Byte(op.reg)); return true;
    case H::xchg_r16_r16: xchg(Word(op.rm), Word(op.reg)); return true;
    case H::nop: return true;
    case H::cbw: cbw(); return true;
    case H::cwd: cwd(); return true;
    case H::clc: and_(r9d, ~packed_flags::kCarry); return true;
    case H::stc: or_(r9d, packed_flags::kCarry); return true;
    case H::cmc: xor_(r9d, packed_flags::kCarry); return true;
    default:
      return std::nullopt;
  }
}

// A load of a value only known at run time: it must be the selector the context holds
// (whose descriptor the block watches in protected mode).
void BlockEmitter::CheckSegmentLoad(size_t k, uint8_t seg, const Xbyak::Reg16& value) {
  const SegmentCache& c = SegmentOf(seg);
  const void* fail = ExitAt(k);
  if (context_.protected_mode && !WatchDescriptor(c.selector, c.descriptor)) {
    jmp(fail, T_NEAR);
    return;
  }
  cmp(value, Imm16(c.selector));
  jne(fail);
}

}  // namespace vt::cpu

#endif
