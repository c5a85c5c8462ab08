#pragma once
#include <algorithm>
#include <atomic>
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

  // The machine's counters of faults fired in attached programs: an attached program
  // adds its own to them, the owner takes them with its own.
  void ShareFired(std::atomic<uint32_t>* counters, size_t count, bool owner) {
    shared_ = counters;
    shared_count_ = count;
    owner_ = owner;
  }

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
    return Count(kind);
  }
  // The same for an event the host program causes on the program's request (a program
  // start the test asks the shell for): it counts whoever carries it out.
  std::optional<int32_t> HitForTheProgram(const std::string& kind) {
    if (faults_.empty()) return std::nullopt;
    return Count(kind);
  }
  void Add(FaultSpec fault) { faults_.push_back(std::move(fault)); }
  bool empty() const { return faults_.empty(); }
  // The faults that fired since the last call, counted by kind (the owner's: also those
  // of the attached programs).
  std::map<std::string, uint32_t> TakeFired() {
    if (owner_)
      for (size_t i = 0; i < std::min(shared_count_, faults_.size()); ++i)
        if (const uint32_t n = shared_[i].exchange(0)) fired_[faults_[i].kind] += n;
    return std::exchange(fired_, {});
  }

 private:
  static constexpr uint16_t kBuiltinSegment = 0xF000;

  std::optional<int32_t> Count(const std::string& kind) {
    const uint32_t n = ++counts_[kind];
    for (size_t i = 0; i < faults_.size(); ++i) {
      const FaultSpec& f = faults_[i];
      if (f.kind != kind) continue;
      if (n == f.at || (f.every > 0 && n > f.at && (n - f.at) % f.every == 0)) {
        if (!owner_ && i < shared_count_) ++shared_[i];
        else ++fired_[kind];
        return f.code;
      }
    }
    return std::nullopt;
  }

  uint16_t exempt_ = 0;
  std::atomic<uint32_t>* shared_ = nullptr;
  size_t shared_count_ = 0;
  bool owner_ = true;
  std::vector<FaultSpec> faults_;
  std::map<std::string, uint32_t> counts_;
  std::map<std::string, uint32_t> fired_;
};

}  // namespace vt
