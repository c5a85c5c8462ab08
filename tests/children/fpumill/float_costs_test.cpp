// The mix's period cost: a pass's cycles per unit and model, the timed mill on the
// period clock, and nothing charged on the virtual clock.
#include "children/fpumill/float_costs.h"

#include <gtest/gtest.h>

#include "children/fpumill/float_mill.h"
#include "children/fpumill/float_mix.h"
#include "framework/data_segment.h"
#include "platform/runtime/program.h"

namespace vt::fpumill {
namespace {

using rt::FloatUnit;

std::unique_ptr<rt::ProgramContext> Program(const std::string& processor, uint32_t hz) {
  MachineProfile profile;
  profile.virtual_clock = true;
  profile.period_clock = hz != 0;
  profile.processor = processor;
  profile.cpu_hz = hz;
  return std::make_unique<rt::ProgramContext>(sizeof(FpumillData), Machine::Create(profile));
}

TEST(FloatCostTest, APassCostsItsSetUpAndItsIterations) {
  const struct {
    FloatUnit unit;
    ProcessorModel::Kind kind;
    int16_t count;
    uint64_t cycles;
  } cases[] = {
      {FloatUnit::kCoprocessor, ProcessorModel::k8088, 1024, 181 + 1024 * 10718ull},
      {FloatUnit::kCoprocessor, ProcessorModel::k80286, 1024, 66 + 1024 * 12005ull},
      {FloatUnit::kEmulator, ProcessorModel::k80486, 1024, 19 + 1024 * 45640ull},
      {FloatUnit::kEmulator, ProcessorModel::kV20, 3, 178 + 3 * 212142ull},  // the 80188's column
      {FloatUnit::kCoprocessor, ProcessorModel::k80386, 0, 50},              // the call alone
      {FloatUnit::kEmulator, ProcessorModel::k8086, -5, 125},
  };
  for (const auto& c : cases) EXPECT_EQ(MixPassCycles(c.unit, c.kind, c.count), c.cycles) << int(c.kind);
}

TEST(FloatCostTest, TheMillOnThePeriodClockScoresTheModelledRateAndRepeats) {
  // The 80486 at 33 MHz: a pass is 2347027 cycles, 84861.5 timer counts (1.2949 ticks);
  // the 141st pass reaches 182 ticks (182.6 on a clock started at a tick boundary).
  uint64_t scores[2];
  for (uint64_t& score : scores) {
    auto program = Program("80486", 33000000);
    program->machine().AdvanceToTickBoundary();
    score = RunFloatMill(FloatUnit::kCoprocessor, 1024, DataSegment<FpumillData>::Get());
  }
  EXPECT_EQ(scores[0], FpumillScore(182, 141, 1024));
  EXPECT_EQ(scores[0], scores[1]);
  // A pass of no iterations still takes its call's time, so the loop ends.
  auto program = Program("80386", 25000000);
  EXPECT_EQ(RunFloatMill(FloatUnit::kEmulator, 0, DataSegment<FpumillData>::Get()), 0u);
}

TEST(FloatCostTest, TheVirtualClockIsChargedNothing) {
  // A tick per clock read: the mill moves the clock as far as the same loop that only
  // runs the mix.
  uint64_t moved[2];
  for (int run = 0; run < 2; ++run) {
    auto program = Program("8088", 0);
    Machine& m = program->machine();
    m.SetVirtualStepPerRead(MachineClock::kCountsPerTick);
    const uint64_t start = m.clock().PitCounts();
    volatile double result = 0;
    if (run == 0)
      RunFloatMill(FloatUnit::kCoprocessor, 16, DataSegment<FpumillData>::Get());
    else
      TimedMillScore(16, [&] { RunCoprocessorMix(16, result); });
    moved[run] = m.clock().PitCounts() - start;
  }
  EXPECT_GT(moved[0], 0u);
  EXPECT_EQ(moved[0], moved[1]);
}

}  // namespace
}  // namespace vt::fpumill
