#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/program.h"
#include "shell/language_strings.h"
#include "shell/shell.h"
#include "tests/shell/shell_replies.h"

namespace vt::seeker {

// SEEKER loaded by the real shell on a virtual machine at 10:00 whose hard disk takes
// 11 ms track to track, so a sequential pass (999 seeks of one cylinder) is 200 ticks:
// 1098. EvenSeeks makes a seek take 5 ms at every distance.
class SeekerShellTest : public testing::Test {
 protected:
  static constexpr uint32_t kSequentialPass = 1098;

  void Start(const std::function<void(MachineProfile&)>& adjust = {}) {
    MachineProfile p;
    p.virtual_clock = true;
    p.start_time = "10:00:00";
    p.disks[0].track_to_track_us = 11000;
    if (adjust) adjust(p);
    program_ = std::make_unique<rt::ProgramContext>(sizeof(ShellData), Machine::Create(p));
    strings_ = std::make_unique<LanguageStrings>();
    ASSERT_TRUE(strings_->Open(Machine::ProgramDirectory() + "/VOXSTR.LNG"));
    shell_ = std::make_unique<Shell>(*program_, policy_, strings_.get(), nullptr);
    std::string error;
    ASSERT_TRUE(shell_->LoadModule(LoadedModule::PathFor(Machine::ProgramDirectory(), "SEEKER"), &error))
        << error;
  }
  static void EvenSeeks(MachineProfile& p) {
    p.disks[0].track_to_track_us = p.disks[0].average_us = p.disks[0].full_stroke_us = 5000;
  }
  void TearDown() override {
    shell_.reset();
    strings_.reset();
    program_.reset();
  }

  // The test ran to its results without an error or a cancel. Its figures may measure
  // nothing: this fixture's virtual clock stands still unless a test moves it, and a
  // real clock may see no tick pass on a fast host.
  static bool RanToItsResults(const TestOutcome& o) {
    return o.results > 0 && !o.had_error && !o.cancelled && o.faults.empty();
  }
  Machine& machine() { return program_->machine(); }
  std::vector<ShellEvent> StepReplies() const { return vt::StepReplies(*shell_); }
  std::vector<int16_t> StepReplyIds() const { return vt::StepReplyIds(*shell_); }
  const ResultItem* Item(const std::string& id) const { return FindItem(*shell_, id); }
  std::vector<std::string> DialogMessages() const {
    std::vector<std::string> messages;
    for (const auto& d : policy_.dialogs_seen) messages.push_back(d.message);
    return messages;
  }

  ScriptedPolicy policy_;
  std::unique_ptr<rt::ProgramContext> program_;
  std::unique_ptr<LanguageStrings> strings_;
  std::unique_ptr<Shell> shell_;
};

}  // namespace vt::seeker
