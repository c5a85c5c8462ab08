#pragma once
// Small helpers the files of the block emitter share (block_emitter*.cpp).
#include <cstdint>
#include <xbyak/xbyak.h>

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

}  // namespace vt::cpu::emitter
