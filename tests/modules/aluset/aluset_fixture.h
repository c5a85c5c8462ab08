#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/standalone.h"
#include "modules/aluset/aluset_data.h"
#include "modules/aluset/aluset_image.h"
#include "platform/machine.h"
#include "platform/runtime/program.h"

namespace vt::aluset {

// A virtual-clock machine with ALUSET's image laid out as its data segment, current.
class AlusetFixture : public testing::Test {
 protected:
  void SetUp() override { Start(""); }
  void TearDown() override { program_.reset(); }

  // Restarts the machine with its BIOS clock at a local time "HH:MM:SS" ("" the host's);
  // with `paragraphs_below`, that much memory is taken before the image block.
  void Start(const std::string& time_of_day, uint16_t paragraphs_below = 0) {
    MachineProfile profile;
    profile.virtual_clock = true;
    profile.start_time = time_of_day;
    StartOn(profile, paragraphs_below);
  }
  // Restarts on the period clock: `processor` at `hz`, the clock at a tick boundary.
  void StartPeriod(const std::string& processor, uint32_t hz) {
    MachineProfile profile;
    profile.virtual_clock = profile.period_clock = true;
    profile.processor = processor;
    profile.cpu_hz = hz;
    StartOn(profile);
    machine().AdvanceToTickBoundary();
  }
  void StartOn(const MachineProfile& profile, uint16_t paragraphs_below = 0) {
    program_.reset();
    auto machine = Machine::Create(profile);
    if (paragraphs_below) machine->mcb().Allocate(paragraphs_below, machine->psp());
    program_ = std::make_unique<rt::ProgramContext>(sizeof(AlusetData), std::move(machine));
    const FarProc entry = program_->machine().code().FarOf<MsgSendFn>(kAlusetImage.entry);
    LayOutImage(kAlusetImage, ImageFixups{program_->data_segment(), program_->code_segment(), entry});
  }

  Machine& machine() { return program_->machine(); }
  AlusetData& g() { return Globals(); }
  const char* Text(FarPtr p) { return machine().memory().CString(p); }

  std::unique_ptr<rt::ProgramContext> program_;
};

}  // namespace vt::aluset
