#include "children/fpumill/fpumill_score.h"

#include <gtest/gtest.h>

namespace vt::fpumill {
namespace {

TEST(FpumillScore, Formula) {
  const struct {
    int32_t ticks;
    uint32_t passes;
    int16_t count;
    uint64_t score;
  } cases[] = {
      {182, 30, 1024, 307200},   // 3072000 in 10 seconds
      {183, 30, 1024, 305522},   // 3072000 / 10.0549..., rounded up
      {182, 1, 1, 10},
      // 200000 * 1024 * 100 does not fit in 32 bits; the score does.
      {182, 200000, 1024, 2048000000},
      {182, 100000000, 32767, 32767000000000u},  // above 32 bits, whole
      {182, 30, 0, 0},
      {182, 30, -1024, 0},  // no iterations ran
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticks << " ticks, " << c.passes << " x " << c.count);
    EXPECT_EQ(FpumillScore(c.ticks, c.passes, c.count), c.score);
  }
}

}  // namespace
}  // namespace vt::fpumill
