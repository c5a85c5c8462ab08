#pragma once
// Machines on a virtual clock: a bare one, and a program with a data segment of its own
// on a machine of the test's profile, as a module's standalone build sees it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/machine.h"
#include "platform/runtime/program.h"

namespace vt::testing_support {

// A machine of the default profile on a virtual clock, started at `start_time`.
inline std::unique_ptr<Machine> VirtualMachine(const char* start_time = "12:00:00") {
  MachineProfile p;
  p.virtual_clock = true;
  p.start_time = start_time;
  return Machine::Create(p);
}

class VirtualProgramTest : public testing::Test {
 protected:
  static constexpr uint32_t kDataBytes = 4096;

  void Start(MachineProfile p) {
    program_.reset();
    p.virtual_clock = true;
    program_ = std::make_unique<rt::ProgramContext>(kDataBytes, Machine::Create(p));
  }
  void TearDown() override { program_.reset(); }

  Machine& machine() { return program_->machine(); }
  uint8_t In(uint16_t port) { return machine().io().In(port); }
  void Out(uint16_t port, uint8_t v) { machine().io().Out(port, v); }

  std::unique_ptr<rt::ProgramContext> program_;
};

}  // namespace vt::testing_support
