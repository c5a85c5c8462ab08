// The CMOS clock and its index port.
#include "platform/devices/cmos.h"
#include "tests/support/virtual_program.h"

namespace vt {
namespace {

class CmosTest : public testing_support::VirtualProgramTest {};

TEST_F(CmosTest, CmosClockRegistersAreBcdOfTheTimeDosKeeps) {
  MachineProfile p;
  p.start_time = "19:47:58";
  Start(p);
  Regs dos;
  dos.set_ah(0x2C);
  machine().Int(0x21, dos);
  auto bcd = [](uint8_t v) { return uint8_t((v / 10) << 4 | v % 10); };
  const struct {
    uint8_t reg, value;
  } cases[] = {{0x04, bcd(dos.ch())}, {0x02, bcd(dos.cl())}, {0x00, bcd(dos.dh())}, {0x0B, 0x02}, {0x0D, 0x80}};
  EXPECT_EQ(dos.ch(), 19);
  for (const auto& c : cases) {
    Out(0x70, c.reg);
    EXPECT_EQ(In(0x71), c.value) << int(c.reg);
  }
  Out(0x70, 0x8D);  // bit 7: the non-maskable interrupt off
  EXPECT_FALSE(machine().cmos().nmi_enabled());
  EXPECT_EQ(In(0x71), 0x80);
}

}  // namespace
}  // namespace vt
