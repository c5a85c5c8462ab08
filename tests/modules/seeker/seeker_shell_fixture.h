#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tests/support/module_harness.h"

namespace vt::seeker {

// SEEKER loaded by the real shell on a virtual machine at 10:00 whose hard disk takes
// 11 ms track to track, so a sequential pass (999 seeks of one cylinder) is 200 ticks:
// 1098. EvenSeeks makes a seek take 5 ms at every distance.
class SeekerShellTest : public testing_support::ModuleHarness {
 protected:
  static constexpr uint32_t kSequentialPass = 1098;

  void Start(const std::function<void(MachineProfile&)>& adjust = {}) {
    MachineProfile p;
    p.virtual_clock = true;
    p.start_time = "10:00:00";
    p.disks[0].track_to_track_us = 11000;
    if (adjust) adjust(p);
    ModuleHarness::Start(p, "SEEKER");
  }
  static void EvenSeeks(MachineProfile& p) {
    p.disks[0].track_to_track_us = p.disks[0].average_us = p.disks[0].full_stroke_us = 5000;
  }

  // The test ran to its results without an error or a cancel. Its figures may measure
  // nothing: this fixture's virtual clock stands still unless a test moves it, and a
  // real clock may see no tick pass on a fast host.
  static bool RanToItsResults(const TestOutcome& o) {
    return o.results > 0 && !o.had_error && !o.cancelled && o.faults.empty();
  }
  std::vector<std::string> DialogMessages() const {
    std::vector<std::string> messages;
    for (const auto& d : policy_.dialogs_seen) messages.push_back(d.message);
    return messages;
  }
};

}  // namespace vt::seeker
