#include "platform/cpu/instruction_kind.h"

namespace vt::cpu {

const char* KindName(InstructionKind kind) {
  static constexpr const char* kNames[kInstructionKinds] = {
      "conditional jump",
      "unconditional jump",
      "move register \xE2\x86\x90 memory",
      "move memory \xE2\x86\x90 register",
      "move register \xE2\x86\x90 immediate",
      "move register \xE2\x86\x90 register",
      "move memory \xE2\x86\x90 immediate",
      "segment register \xE2\x86\x90 register",
      "segment register \xE2\x86\x90 memory",
      "register \xE2\x86\x90 segment register",
      "memory \xE2\x86\x90 segment register",
      "compare memory, immediate",
      "compare register, immediate",
      "compare memory, register",
      "compare register, register",
      "add or subtract register, register",
      "add or subtract register, immediate",
      "add or subtract register, memory",
      "add memory, immediate",
      "add memory, register",
      "increment or decrement register",
      "decrement memory",
      "multiply",
      "rotate memory by 1",
      "exchange registers",
      "effective-address load",
      "push register",
      "push segment register",
      "push memory",
      "push immediate",
      "pop register",
      "pop segment register",
      "pop memory",
      "near call",
      "near return",
      "far call",
      "far return",
      "word string load",
      "byte string store",
      "loop",
      "repeated word move",
      "repeated byte store",
      "frame enter",
      "frame leave",
      "other",
  };
  return kNames[size_t(kind)];
}

}  // namespace vt::cpu
