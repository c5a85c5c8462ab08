// The keyboard controller's output port: the A20 gate.
#include "tests/support/virtual_program.h"

namespace vt {
namespace {

class KeyboardControllerTest : public testing_support::VirtualProgramTest {};

TEST_F(KeyboardControllerTest, KeyboardControllerSwitchesTheA20GateAndReadsItBack) {
  Start(MachineProfile{});
  for (uint8_t port : {uint8_t(0xDD), uint8_t(0xDF), uint8_t(0xDD)}) {
    Out(0x64, 0xD1);
    Out(0x60, port);
    EXPECT_EQ(machine().memory().a20(), bool(port & 2));
    Out(0x64, 0xD0);
    ASSERT_TRUE(In(0x64) & 1);
    EXPECT_EQ(In(0x60) & 2, port & 2);
    EXPECT_FALSE(In(0x64) & 1);
  }
  // With the gate off, 1 MiB wraps to 0.
  EXPECT_EQ(machine().memory().Linear(FarPtr{0x10, 0xFFFF}), 0u);
}

}  // namespace
}  // namespace vt
