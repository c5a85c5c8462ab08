#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/code/code_table.h"
#include "platform/profile/machine_profile.h"

namespace vt {

// Counts named events and says which of them the profile wants to fail. The faults are
// meant for the program under test: events that a host program (the shell driving a
// module) causes with its own calls are neither counted nor failed.
class FaultInjector {
 public:
  explicit FaultInjector(std::vector<FaultSpec> faults) : faults_(std::move(faults)) {}
  // The code segment of the host program whose own calls no fault counts (0: none).
  void ExemptProgram(uint16_t code_segment) { exempt_ = code_segment; }

  // Whether the event comes from the exempt program: its own code runs, or a built-in
  // handler (in the BIOS ROM segment) that it called.
  bool FromHost() const {
    if (!exempt_) return false;
    const uint16_t running = CodeTable::CurrentSegment();
    return (running == kBuiltinSegment ? CodeTable::CallerSegment() : running) == exempt_;
  }

  // Counts one occurrence of `kind`; returns the fault's code when it must fail.
  std::optional<int32_t> Hit(const std::string& kind) {
    if (faults_.empty() || FromHost()) return std::nullopt;
    const uint32_t n = ++counts_[kind];
    for (const auto& f : faults_) {
      if (f.kind != kind) continue;
      if (n == f.at || (f.every > 0 && n > f.at && (n - f.at) % f.every == 0)) {
        ++fired_[kind];
        return f.code;
      }
    }
    return std::nullopt;
  }
  void Add(FaultSpec fault) { faults_.push_back(std::move(fault)); }
  bool empty() const { return faults_.empty(); }
  // The faults that fired since the last call, counted by kind.
  std::map<std::string, uint32_t> TakeFired() { return std::exchange(fired_, {}); }

 private:
  static constexpr uint16_t kBuiltinSegment = 0xF000;

  uint16_t exempt_ = 0;
  std::vector<FaultSpec> faults_;
  std::map<std::string, uint32_t> counts_;
  std::map<std::string, uint32_t> fired_;
};

}  // namespace vt
