// Port 61h: the parity and channel check latches.
#include "tests/support/virtual_program.h"

namespace vt {
namespace {

class SystemControlPortTest : public testing_support::VirtualProgramTest {};

TEST_F(SystemControlPortTest, Port61LatchesChecksUntilTheirBitsAreWritten) {
  MachineProfile p;
  p.faults = {FaultSpec{"memory.parity", 2}, FaultSpec{"memory.channel_check", 3}};
  Start(p);
  EXPECT_EQ(In(0x61) & 0xC0, 0x00);
  EXPECT_EQ(In(0x61) & 0xC0, 0x80);
  EXPECT_EQ(In(0x61) & 0xC0, 0xC0);
  Out(0x61, 0x04);  // clears and disables the parity latch
  EXPECT_EQ(In(0x61) & 0xC0, 0x40);
  Out(0x61, 0x08);
  EXPECT_EQ(In(0x61) & 0xC0, 0x00);
}

}  // namespace
}  // namespace vt
