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
