// The timing loop: ticks compared across midnight, quick minimums, passes until the minimum.
#include <gtest/gtest.h>

#include <memory>

#include "framework/tick_timing.h"
#include "platform/runtime/program.h"
#include "tests/support/virtual_program.h"

namespace vt {
namespace {

using testing_support::VirtualMachine;

TEST(CompareTicksTest, MinimumTimeAcrossMidnight) {
  struct Case {
    int32_t start, end;
    int16_t minimum, expected;
  } cases[] = {
      {100, 463, 364, 1}, {100, 464, 364, 0}, {1573000, 324, 364, 0}, {1573000, 323, 364, 1},
      {500, 500, 0, 0},   {500, 500, 5, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompareTicks(c.start, c.end, c.minimum), c.expected) << c.start << " " << c.end;
}

TEST(TickTimingTest, QuickRunsScaleMinimumsButNeverBelowOneTick) {
  auto m = VirtualMachine("12:00:00");
  m->set_quick_factor(10);
  EXPECT_EQ(ScaledMinimum(364), 36);
  EXPECT_EQ(ScaledMinimum(5), 1);
  EXPECT_EQ(ScaledMinimum(0), 0);
  m->set_quick_factor(1);
  EXPECT_EQ(ScaledMinimum(364), 364);
}

TEST(TickTimingTest, TheTimingLoopDoesAtLeastOnePassAndStopsAtTheMinimum) {
  rt::ProgramContext program(16, VirtualMachine("12:00:00"));
  program.machine().SetVirtualStepPerRead(MachineClock::kCountsPerTick);
  int passes = 0;
  const TimedRun run = TimeUntil(18, [&] { ++passes; });
  EXPECT_EQ(run.passes, 18u);
  EXPECT_EQ(run.Elapsed(), 18);
  const TimedRun once = TimeUntil(0, [&] { ++passes; });
  EXPECT_EQ(once.passes, 1u);
}

}  // namespace
}  // namespace vt
