#pragma once
#include <cstdint>
#include <vector>

#include "children/intmix/loaded_mix.h"
#include "children/intmix/mix_image.h"
#include "platform/cpu/instruction_kind.h"

namespace vt::intmix {

// Memory operands of the instructions between two code symbols, read with the
// processor's decoder: their direct addresses, by operand size.
struct MemoryOperands {
  std::vector<uint16_t> bytes;
  std::vector<uint16_t> words;
};
MemoryOperands OperandsBetween(const MixImage& image, uint16_t from_symbol, uint16_t to_symbol);

// Counts the instructions a loaded mix executes, by kind.
class MixCensus {
 public:
  explicit MixCensus(LoadedMix& mix) : mix_(mix) {}

  // One call of a routine with `passes` (MixDriver: iterations).
  cpu::InstructionCounts CountCall(uint16_t symbol, uint16_t passes);
  // One pass (iteration) after a first: after a call of one pass, the difference
  // between a call of n + 1 passes and one of n passes made from the same state
  // (registers and data put back in between).
  cpu::InstructionCounts CountPass(uint16_t symbol, uint16_t n = 1);

 private:
  LoadedMix& mix_;
};

}  // namespace vt::intmix
