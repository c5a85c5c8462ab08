// The interval timer: counts from the machine clock, the gate of channel 2, captures.
#include "platform/bios/bios_timer.h"
#include "platform/devices/pit.h"
#include "tests/support/virtual_program.h"

namespace vt {
namespace {

class PitTest : public testing_support::VirtualProgramTest {};

TEST_F(PitTest, ChannelZeroCountsDownFromTheMachineClock) {
  MachineProfile p;
  p.start_time = "12:00:00";
  Start(p);
  auto latch = [&] {
    Out(0x43, 0x00);
    const uint8_t lo = In(0x40);
    return uint16_t(lo | In(0x40) << 8);
  };
  const uint16_t first = latch();
  machine().AdvanceClock(1000);
  EXPECT_EQ(uint16_t(first - latch()), 2000) << "mode 3 counts down by two";
  // Mode 2 with a reload of 1000: one down-count per input clock.
  Out(0x43, 0x34);
  Out(0x40, 0xE8);
  Out(0x40, 0x03);
  machine().AdvanceClock(10);
  EXPECT_EQ(latch(), 990);
}

TEST_F(PitTest, TimerTwoCountsOnlyWhileItsGateIsOpen) {
  Start(MachineProfile{});
  Out(0x43, 0xB6);  // channel 2, low then high byte, mode 3
  Out(0x42, 0x98);
  Out(0x42, 0x0A);
  Out(0x61, 0x00);
  const uint16_t held = machine().pit().Count(2);
  machine().AdvanceClock(100);
  EXPECT_EQ(machine().pit().Count(2), held);
  Out(0x61, 0x01);  // a rising gate restarts mode 3
  EXPECT_EQ(machine().pit().Count(2), 0x0A98);
  machine().AdvanceClock(100);
  EXPECT_EQ(machine().pit().Count(2), 0x0A98 - 200);
  EXPECT_TRUE(In(0x61) & 0x20);  // output high in the first half period
  machine().AdvanceClock(0x0A98 / 2);
  EXPECT_FALSE(In(0x61) & 0x20);
}

// Each capture of a count moves a virtual clock on by one clock-read step and delivers
// the timer interrupts due (once interrupts are allowed); reading out a latched count
// and the host's own look do not.
TEST_F(PitTest, TimerCapturesAreClockReads) {
  Start(MachineProfile{});
  constexpr uint64_t kStep = 40000;  // two captures pass a tick
  machine().SetVirtualStepPerRead(kStep);
  const MachineClock& clock = machine().clock();
  const uint64_t t0 = clock.PitCounts();
  auto read0 = [&] {
    Out(0x43, 0x00);
    const uint8_t low = In(0x40);
    return uint16_t(In(0x40) << 8 | low);
  };
  const uint16_t first = read0();
  EXPECT_EQ(clock.PitCounts(), t0 + kStep);
  EXPECT_EQ(first, machine().pit().Count(0));
  EXPECT_EQ(clock.PitCounts(), t0 + kStep);
  EXPECT_EQ(machine().pit().CountStep(0), 2u);  // mode 3: down by two per count
  const uint16_t second = read0();
  EXPECT_EQ(uint16_t(first - second), uint16_t(2 * kStep));
  Out(0x43, 0x00);
  Out(0x43, 0x00);  // a second latch before the read-out captures nothing
  EXPECT_EQ(clock.PitCounts(), t0 + 3 * kStep);
  In(0x40), In(0x40);
  In(0x40);  // unlatched: a capture of its own
  EXPECT_EQ(clock.PitCounts(), t0 + 4 * kStep);

  const uint64_t before = clock.PitCounts();
  const uint32_t ticks = bios_timer::ReadTickCount(machine());
  machine().DisableInterrupts();
  read0(), read0();
  EXPECT_EQ(bios_timer::ReadTickCount(machine()), ticks);
  machine().EnableInterrupts();
  const uint64_t due = (before + 2 * kStep) / MachineClock::kCountsPerTick - before / MachineClock::kCountsPerTick;
  EXPECT_GE(due, 1u);
  EXPECT_EQ(bios_timer::ReadTickCount(machine()), ticks + due);

  Out(0x43, 0x34);  // channel 0, low then high byte, mode 2
  EXPECT_EQ(machine().pit().CountStep(0), 1u);
}

}  // namespace
}  // namespace vt
