#pragma once
// A program with a data segment of its own on a machine of the test's profile, on a
// virtual clock: the machine as a module's standalone build sees it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/machine.h"
#include "platform/runtime/program.h"

namespace vt::testing_support {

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
