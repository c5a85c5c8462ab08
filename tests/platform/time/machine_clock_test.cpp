// The machine clock: the tick count across midnight, the time of day, timer interrupts
// held by the mask and sent to the master controller's vector base, the real clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "platform/bios/bios_data_area.h"
#include "platform/bios/bios_timer.h"
#include "platform/devices/cmos.h"
#include "platform/devices/pic.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/program.h"
#include "tests/support/virtual_program.h"

namespace vt {
namespace {

using testing_support::VirtualMachine;

Regs Dos(Machine& m, uint16_t ax) {
  Regs r;
  r.ax = ax;
  m.Int(0x21, r);
  return r;
}

TEST(MachineClockTest, TheTickCountRollsOverAtMidnightAndDosMovesItsDateOn) {
  rt::ProgramContext program(16, VirtualMachine("23:59:59"));
  Machine& m = program.machine();
  const uint32_t before = bios_timer::ReadTickCount(m);
  EXPECT_EQ(before, bios_timer::TicksForSecondOfDay(86399));
  const Regs time = Dos(m, 0x2C00);
  EXPECT_EQ(time.ch(), 23);
  EXPECT_EQ(time.cl(), 59);
  EXPECT_GE(time.dh(), 58);  // whole ticks: 23:59:58.9x
  const Regs date = Dos(m, 0x2A00);

  const int32_t clock_before = rt::Clock();
  m.AdvanceTicks(0x1800B0 - before + 5);
  EXPECT_EQ(bios_timer::ReadTickCount(m), 5u);
  EXPECT_EQ(m.memory().Read<uint8_t>(bda::kMidnightFlag), 1);
  // The run-time clock keeps rising; DOS is told, so its date moves on.
  EXPECT_EQ(rt::Clock() - clock_before, int32_t(0x1800B0 - before + 5));
  EXPECT_EQ(m.memory().Read<uint8_t>(bda::kMidnightFlag), 0);
  const Regs next = Dos(m, 0x2A00);
  EXPECT_TRUE(next.dl() == date.dl() + 1 || next.dl() == 1) << int(next.dl());
  EXPECT_EQ(Dos(m, 0x2C00).ch(), 0);
}

TEST(MachineClockTest, TimeOfDayReadReturnsAndClearsTheMidnightFlag) {
  auto m = VirtualMachine("23:59:59");
  m->AdvanceTicks(100);
  Regs r;
  r.ax = 0;
  m->Int(0x1A, r);
  EXPECT_EQ(r.al(), 1);
  EXPECT_EQ(uint32_t(r.cx) << 16 | r.dx, bios_timer::ReadTickCount(*m));
  m->Int(0x1A, r);
  EXPECT_EQ(r.al(), 0);
}

TEST(MachineClockTest, MaskedTimerInterruptsWaitUntilAllowed) {
  auto m = VirtualMachine("12:00:00");
  const uint32_t start = bios_timer::ReadTickCount(*m);
  m->DisableInterrupts();
  m->AdvanceTicks(3);
  EXPECT_EQ(bios_timer::ReadTickCount(*m), start);
  m->EnableInterrupts();
  EXPECT_EQ(bios_timer::ReadTickCount(*m), start + 3);
}

// Timer interrupts by the vector they arrived at.
std::map<uint8_t, int> g_ticks_at;
template <uint8_t n>
void CountTick(Regs&) {
  ++g_ticks_at[n];
}

TEST(MachineClockTest, TheTimerInterruptGoesThroughTheVectorBaseTheMasterControllerHas) {
  auto m = VirtualMachine("12:00:00");
  {
    CodeTable::SegmentScope code(m->code(), m->psp());
    m->SetVector(0x08, m->code().FarOf<InterruptHandler>(CountTick<0x08>));
    m->SetVector(0x10, m->code().FarOf<InterruptHandler>(CountTick<0x10>));
    m->SetVector(0x50, m->code().FarOf<InterruptHandler>(CountTick<0x50>));
  }
  auto program_master = [&](uint8_t base) {  // ICW1 (cascade, ICW4), ICW2, ICW3, ICW4, unmasked
    for (auto [port, value] : {std::pair{0x20, 0x11}, {0x21, base}, {0x21, 0x04}, {0x21, 0x01}, {0x21, 0x00}})
      m->io().Out(uint16_t(port), uint8_t(value));
  };
  Regs switch_to_pm;
  const struct {
    const char* what;
    std::function<void()> change;
    uint8_t vector;
  } cases[] = {
      {"as the BIOS left it", [] {}, 0x08},
      {"programmed to 50h", [&] { program_master(0x50); }, 0x50},
      {"ICW1 clears the mask, ICW2 gives the base", [&] {
         m->io().Out(0x21, 0xFF);
         m->io().Out(0x20, 0x13);  // single, ICW4: no ICW3
         m->io().Out(0x21, 0x08);
         m->io().Out(0x21, 0x01);
         EXPECT_EQ(m->io().In(0x21), 0x00);
       }, 0x08},
      // The BIOS's switch to protected mode moves the bases to BH and BL; a return that
      // does not program them back leaves the tick in the video BIOS.
      {"after INT 15h 89h with BH = 10h", [&] { m->pic().SetVectorBases(0x10, 0x10); }, 0x10},
      {"after a reset", [&] {
         m->cmos().Write(Cmos::kShutdown, 0x0A);
         CodeTable::SegmentScope code(m->code(), m->psp());
         m->memory().Write<FarProc>(bda::kResetVector, m->code().FarOf<ResetLandingFn>([] {}));
         m->PulseReset();
       }, 0x08},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    g_ticks_at.clear();
    m->AdvanceTicks(2);
    EXPECT_EQ(g_ticks_at, (std::map<uint8_t, int>{{c.vector, 2}}));
  }
}

// As many ticks as tick boundaries passed in the host time between the two reads,
// however long the sleep took on a loaded host (what is due is delivered first).
TEST(MachineClockTest, TheRealClockDeliversTimerTicks) {
  using Clock = std::chrono::steady_clock;
  auto m = Machine::Create(MachineProfile{});
  const auto read = [&] {
    m->DeliverDueTimerInterrupts();
    return bios_timer::ReadTickCount(*m);
  };
  const auto before_start = Clock::now();
  const uint32_t start = read();
  const auto after_start = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const auto before_end = Clock::now();
  const uint32_t ticks = read() - start;
  const auto after_end = Clock::now();
  constexpr double kTicksPerSecond = double(MachineClock::kPitHz) / MachineClock::kCountsPerTick;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  EXPECT_GE(ticks, uint32_t(seconds(before_end - after_start) * kTicksPerSecond));
  EXPECT_LE(ticks, uint32_t(seconds(after_end - before_start) * kTicksPerSecond) + 1);
}

TEST(PeriodClockTest, ChargedCyclesBecomeTimeAtTheProcessorsRateWithNothingLost) {
  std::string error;
  const auto profile = ParseMachineProfile("[machine]\nprocessor = \"8088\"\nclock = \"period\"\ncpu_mhz = 4.77\n", &error);
  ASSERT_TRUE(profile) << error;
  EXPECT_EQ(profile->cpu_hz, 4770000u);
  const auto again = ParseMachineProfile(profile->ToToml(), &error);
  ASSERT_TRUE(again) << error;
  EXPECT_TRUE(again->period_clock && again->virtual_clock);
  EXPECT_EQ(again->cpu_hz, 4770000u);
  rt::ProgramContext program(16, Machine::Create(*profile));
  Machine& m = program.machine();
  ASSERT_TRUE(m.clock().IsPeriod());
  m.AdvanceToTickBoundary();
  const uint64_t start = m.clock().PitCounts();
  const uint32_t ticks = bios_timer::ReadTickCount(m);
  // 4.77 million cycles in pieces of 7 (1.75 counts each, the fractions carried) are
  // one second: 1193182 counts, 18 ticks delivered.
  for (uint32_t i = 0; i < 4770000 / 7; ++i) m.ChargeCycles(7);
  m.ChargeCycles(4770000 % 7);
  EXPECT_EQ(m.clock().PitCounts() - start, uint64_t(MachineClock::kPitHz));
  EXPECT_EQ(bios_timer::ReadTickCount(m) - ticks, 18u);
  // A span of time converts at the same rate.
  m.ChargeNanoseconds(1000000000);
  EXPECT_EQ(m.clock().PitCounts() - start, 2 * uint64_t(MachineClock::kPitHz));
}

TEST(PeriodClockTest, OtherClocksIgnoreChargesAndAPeriodProfileNeedsNoRate) {
  {
    rt::ProgramContext program(16, VirtualMachine("10:00:00"));
    Machine& m = program.machine();
    const uint64_t start = m.clock().PitCounts();
    m.ChargeCycles(100000000);
    m.ChargeNanoseconds(1000000000);
    EXPECT_EQ(m.clock().PitCounts(), start);
  }
  std::string error;
  const auto profile = ParseMachineProfile("[machine]\nprocessor = \"80286\"\nclock = \"period\"\n", &error);
  ASSERT_TRUE(profile) << error;
  EXPECT_EQ(Machine::Create(*profile)->period_clock().hz(), 8000000u);
  EXPECT_FALSE(ParseMachineProfile("[machine]\ncpu_mhz = 0\n", &error));
  EXPECT_NE(error.find("cpu_mhz must be a number from 0.1 to 1000"), std::string::npos) << error;
}

}  // namespace
}  // namespace vt
