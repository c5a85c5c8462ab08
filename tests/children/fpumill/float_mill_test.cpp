// The timed mix on the virtual clock: each pass advances the clock by a scripted number
// of ticks, so the loop's end and the score are exact.
#include "children/fpumill/float_mill.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "children/fpumill/float_mix.h"
#include "platform/runtime/program.h"

namespace vt::fpumill {
namespace {

class FloatMillTest : public testing::Test {
 protected:
  void SetUp() override {
    MachineProfile profile;
    profile.virtual_clock = true;
    program_ = std::make_unique<rt::ProgramContext>(sizeof(FpumillData), Machine::Create(profile));
  }
  void TearDown() override { program_.reset(); }

  Machine& machine() { return program_->machine(); }

  std::unique_ptr<rt::ProgramContext> program_;
};

TEST_F(FloatMillTest, ThirtyPassesInTenSecondsScore307200) {
  // 2 passes of 7 ticks and 28 of 6: 182 ticks are reached at the end of pass 30.
  uint32_t passes = 0;
  volatile double result = 0;
  const uint32_t score = TimedMillScore(1024, [&] {
    RunCoprocessorMix(1024, result);
    machine().AdvanceTicks(++passes <= 2 ? 7 : 6);
  });
  EXPECT_EQ(passes, 30u);
  EXPECT_EQ(score, 307200u);
  EXPECT_EQ(result, std::asin(kMixZ));  // asin(z) is the last operation of the mix
}

TEST_F(FloatMillTest, LastPassMayRunPastTheMinimum) {
  uint32_t passes = 0;
  const uint32_t score = TimedMillScore(1024, [&] {
    ++passes;
    machine().AdvanceTicks(100);
  });
  EXPECT_EQ(passes, 2u);
  EXPECT_EQ(score, FpumillScore(200, 2, 1024));
}

TEST_F(FloatMillTest, EmulatorEndsWithTheSameLastResult) {
  EmulatedMix mix;
  volatile uint64_t bits = 0;
  mix.Run(3, bits);
  const double last = std::bit_cast<double>(uint64_t(bits));
  EXPECT_NEAR(last, std::asin(kMixZ), 1e-16);
  mix.Run(0, bits);  // no iterations: the variable keeps its value
  EXPECT_EQ(std::bit_cast<double>(uint64_t(bits)), last);
}

}  // namespace
}  // namespace vt::fpumill
