#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace vt::cpu {

// What the interpreter counts executed instructions by: the kinds of the integer mix's
// instruction table, and one kind for everything else.
enum class InstructionKind : uint8_t {
  kConditionalJump,
  kUnconditionalJump,
  kMoveRegMem,
  kMoveMemReg,
  kMoveRegImm,
  kMoveRegReg,
  kMoveMemImm,
  kMoveSegReg,
  kMoveSegMem,
  kMoveRegSeg,
  kMoveMemSeg,
  kCompareMemImm,
  kCompareRegImm,
  kCompareMemReg,
  kCompareRegReg,
  kAddSubRegReg,
  kAddSubRegImm,
  kAddSubRegMem,
  kAddMemImm,
  kAddMemReg,
  kIncDecReg,
  kDecMem,
  kMultiply,
  kRotateMemBy1,
  kExchangeRegs,
  kLoadEffectiveAddress,
  kPushReg,
  kPushSeg,
  kPushMem,
  kPushImm,
  kPopReg,
  kPopSeg,
  kPopMem,
  kNearCall,
  kNearReturn,
  kFarCall,
  kFarReturn,
  kWordStringLoad,
  kByteStringStore,
  kLoop,
  kRepeatedWordMove,
  kRepeatedByteStore,
  kFrameEnter,
  kFrameLeave,
  kOther,
};

constexpr size_t kInstructionKinds = size_t(InstructionKind::kOther) + 1;

// Executed instructions by kind.
using InstructionCounts = std::array<uint64_t, kInstructionKinds>;

// The kind's name as the instruction table writes it ("move register ← memory").
const char* KindName(InstructionKind kind);

inline uint64_t Total(const InstructionCounts& counts) {
  uint64_t total = 0;
  for (uint64_t n : counts) total += n;
  return total;
}

}  // namespace vt::cpu
