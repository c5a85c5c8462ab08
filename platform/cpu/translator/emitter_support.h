#pragma once
// Small helpers the files of the block emitter share (block_emitter*.cpp).
#include <cstdint>
#include <xbyak/xbyak.h>

#include "platform/cpu/alu.h"

#include "platform/cpu/decoded_op.h"
#include "platform/cpu/translator/register_map.h"
#include "platform/cpu/translator/translator.h"

namespace vt::cpu::emitter {

using H = HandlerId;
using Exit = BlockTranslator::ExitInfo;

// The register map's names, short.
inline constexpr auto& Word = RegisterMap::Word;
inline constexpr auto& Dword = RegisterMap::Dword;
inline constexpr auto& Byte = RegisterMap::Byte;
inline constexpr const Xbyak::Reg64& kReturnGuess = RegisterMap::kReturnGuess;
inline constexpr const Xbyak::Reg64& kCodeMap = RegisterMap::kCodeMap;
inline constexpr const Xbyak::Reg64& kState = RegisterMap::kState;
inline constexpr const Xbyak::Reg64& kMemory = RegisterMap::kMemory;

inline bool In(H h, H first, H last) { return uint16_t(h) >= uint16_t(first) && uint16_t(h) <= uint16_t(last); }
inline int Index(H h, H first) { return int(h) - int(first); }

// A 16-bit immediate as the assembler takes it: sign-extended.
inline uint32_t Imm16(uint16_t v) { return uint32_t(int32_t(int16_t(v))); }

// One of the eight handlers of an ALU group, from its ADD on.
inline bool IsAluGroup(H h, H first) { return In(h, first, H(uint16_t(first) + 7)); }

// ALU operation n (alu::Op) as the same host instruction; b: an operand or an immediate.
template <class B>
void EmitAlu(Xbyak::CodeGenerator& g, int n, const Xbyak::Operand& a, const B& b) {
  switch (n) {
    case alu::kAdd: g.add(a, b); break;
    case alu::kOr: g.or_(a, b); break;
    case alu::kAdc: g.adc(a, b); break;
    case alu::kSbb: g.sbb(a, b); break;
    case alu::kAnd: g.and_(a, b); break;
    case alu::kSub: g.sub(a, b); break;
    case alu::kXor: g.xor_(a, b); break;
    default: g.cmp(a, b); break;
  }
}

// The host flags into the flags word (packed_flags) with LAHF and SETO (PUSHF is
// microcoded and slow here), without touching the host flags, so a jump right after
// still tests them directly: LAHF into a copy of AX, swapped back.
inline void CaptureFlags(Xbyak::CodeGenerator& g) {
  using namespace Xbyak::util;
  g.mov(r9d, eax);
  g.lahf();
  g.xchg(eax, r9d);
  g.seto(r9b);
}

}  // namespace vt::cpu::emitter
