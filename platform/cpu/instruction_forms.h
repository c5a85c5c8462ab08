#pragma once
#include <cstdint>

#include "platform/cpu/decoded_op.h"
#include "platform/cpu/processor_model.h"

namespace vt::cpu {

// What both engines know of each instruction form (a HandlerId), in one table: which
// instruction sets have it, the arithmetic flags it reads and writes, how the
// translator treats it, whether its translation may leave the block, and what it does
// to the stack. What depends on the decoded operands (a shift's count, a direct
// address, a segment register) is decided by the code that reads the table.
struct InstructionForm {
  // The instruction sets that decode the form, as bits of ProcessorModel::InstructionSet.
  static constexpr uint8_t k8086 = 1, k80186 = 2, k80286 = 4;
  static constexpr uint8_t kAllSets = k8086 | k80186 | k80286, kFrom80186 = k80186 | k80286;

  // The translator's family of emitters; kInterpreted: left to the interpreter.
  enum class Family : uint8_t { kInterpreted, kArithmetic, kMove, kStack, kString, kControl };
  // Where its translation may leave the block for the interpreter: never on its own (a
  // memory operand may still fail its checks), always (checks that may fail, a
  // return's guess), or where the stack guard does not cover its stack access.
  enum class Exits : uint8_t { kNever, kAlways, kUnlessGuarded };
  // Its stack access, for the stack guard; kChangesSp: an instruction that moves SP
  // by other means (ENTER, LEAVE); kWordRegister: a form that writes the word register
  // it names, SP too.
  enum class Stack : uint8_t { kNone, kPush, kPushFar, kPop, kPopFar, kChangesSp, kWordRegister };

  uint8_t sets = kAllSets;
  Family family = Family::kInterpreted;
  uint16_t flags_read = 0;
  uint16_t flags_written = 0;
  Exits exits = Exits::kNever;
  bool reads_memory_only = false;  // its memory operand is read, never written
  Stack stack = Stack::kNone;

  bool In(ProcessorModel::InstructionSet set) const { return sets & (1u << unsigned(set)); }
};

// The form of h (a form whose address is the displacement alone: its plain form's).
const InstructionForm& FormOf(HandlerId h);

}  // namespace vt::cpu
