#pragma once
#include <cstdint>
#include <vector>

#include "platform/cpu/decoder.h"

namespace vt::cpu {

// The stack accesses of a block's pushes, pops, calls and returns, as offsets from SP
// at the block's entry, up to the first instruction that changes SP otherwise. One
// check at the entry (windows and code map of the whole range) stands for the checks
// of each of them; when it fails the block runs in the interpreter from its entry.
class StackGuard {
 public:
  // The stack bytes a guard writes at most: three paragraphs to look up in the code map.
  static constexpr int kMaxWriteBytes = 32;

  StackGuard() = default;
  StackGuard(const std::vector<DecodedInstruction>& decoded, size_t count);

  bool covers(size_t k) const { return k < covered_.size() && covered_[k]; }
  // The first instruction covered, where the guard's check stands.
  size_t first() const { return first_; }
  bool any() const { return writes_ || reads_; }
  bool writes() const { return writes_; }
  bool reads() const { return reads_; }
  // Lowest and highest offset, from SP at entry, of a 16-bit stack write or read.
  int write_lo() const { return write_lo_; }
  int write_hi() const { return write_hi_; }
  int read_lo() const { return read_lo_; }
  int read_hi() const { return read_hi_; }

 private:
  std::vector<bool> covered_;
  size_t first_ = 0;
  bool writes_ = false, reads_ = false;
  int write_lo_ = 0, write_hi_ = 0, read_lo_ = 0, read_hi_ = 0;
};

}  // namespace vt::cpu
