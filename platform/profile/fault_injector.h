#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/profile/machine_profile.h"

namespace vt {

// Counts named events and says which of them the profile wants to fail.
class FaultInjector {
 public:
  explicit FaultInjector(std::vector<FaultSpec> faults) : faults_(std::move(faults)) {}

  // Counts one occurrence of `kind`; returns the fault's code when it must fail.
  std::optional<int32_t> Hit(const std::string& kind) {
    if (faults_.empty()) return std::nullopt;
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
  std::vector<FaultSpec> faults_;
  std::map<std::string, uint32_t> counts_;
  std::map<std::string, uint32_t> fired_;
};

}  // namespace vt
