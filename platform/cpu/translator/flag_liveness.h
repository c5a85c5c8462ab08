#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/cpu/cpu_state.h"
#include "platform/cpu/decoder.h"

namespace vt::cpu {

// Which arithmetic flags (bits as in FLAGS) an instruction reads and which it always
// writes, as the translator emits it (its form's, refined by a shift's count).
struct FlagUse {
  static constexpr uint16_t kAll = flag::kArithmeticLow | flag::kOverflow;
  uint16_t reads = 0;
  uint16_t writes = 0;
};
FlagUse FlagUseOf(const DecodedInstruction& d);

// The register bytes (bit n: byte n of the register file, AL AH CL CH ...) a flag
// producer's operands lie in where its flags can be rebuilt from them by an exit after it
// (the ALU operations but ADC and SBB, TEST and NEG, on registers other than SP; not ADD
// of a register to itself); 0 where they cannot.
uint16_t RebuildSources(const DecodedInstruction& d);
// The register bytes an instruction may change: all of them but for the moves, pushes,
// near calls, returns and jumps, INC and DEC.
uint16_t RegisterBytesWritten(const DecodedInstruction& d);
// For each of a block's first `covered` instructions and the one after them: the
// producer whose flags an exit there rebuilds (its operands as it left them, its flags
// the last written), or -1 where an exit takes the flags word as it is.
std::vector<int> RebuildPlan(const std::vector<DecodedInstruction>& block, size_t covered);

// Backwards over a block: the flags live after each instruction, those some later
// instruction reads before they are written again. Before an instruction that may
// exit, and after the last, the given flags are live (all of them before an exit: the
// interpreter takes over with the flags exact).
class FlagLiveness {
 public:
  FlagLiveness() = default;
  FlagLiveness(const std::vector<FlagUse>& uses, const std::vector<bool>& may_exit, uint16_t live_at_end);

  uint16_t live_after(size_t k) const { return k < live_after_.size() ? live_after_[k] : FlagUse::kAll; }
  uint16_t live_at_entry() const { return live_at_entry_; }
  // Whether instruction k must leave its flags in the flags word.
  bool needed(size_t k) const { return k >= uses_.size() || (live_after(k) & uses_[k].writes) != 0; }

 private:
  std::vector<FlagUse> uses_;
  std::vector<uint16_t> live_after_;
  uint16_t live_at_entry_ = FlagUse::kAll;
};

}  // namespace vt::cpu
