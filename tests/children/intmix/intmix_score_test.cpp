// The time test and the score formulas.
#include <gtest/gtest.h>

#include "children/intmix/intmix_score.h"

namespace vt::intmix {
namespace {

TEST(IntmixScoreTest, TimeIsUpCountsAcrossMidnight) {
  EXPECT_FALSE(TimeIsUpAt(100, 182, 281));
  EXPECT_TRUE(TimeIsUpAt(100, 182, 282));
  // Start just below midnight; the count has gone back to 0.
  EXPECT_FALSE(TimeIsUpAt(1573000, 182, 141));
  EXPECT_TRUE(TimeIsUpAt(1573000, 182, 142));
  EXPECT_TRUE(TimeIsUpAt(500, 0, 500));
}

TEST(IntmixScoreTest, HundredthsOfASecondAcrossMidnightAsWithout) {
  EXPECT_EQ(ElapsedHundredths(1000, 1182), 1000);
  EXPECT_EQ(ElapsedHundredths(1572950, 92), 1000);
  EXPECT_EQ(ElapsedHundredths(0, 1), 5);
}

TEST(IntmixScoreTest, ScoresAreRatesWithoutOverflow) {
  struct Case {
    bool large;
    uint32_t count;
    int32_t hundredths;
    uint64_t score;
  } cases[] = {
      {false, 7, 1000, 34406},             // 7 * 4915200 / 1000
      {true, 6, 1000, 1800},               // 6 * 300000 / 1000
      {false, 437, 1000, 2147942},         // 437 * 4915200 passes 2^31: the 64-bit product holds it
      {true, 7159, 1000, 2147700},         // likewise 7159 * 300000
      {false, 70000, 1000, 344064000},     // past 32767 units the count goes on
      {false, 32767, 1, 161056358400u},    // above 32 bits, whole
      {true, 32767, 2, 4915050000u},
      {false, 5, 0, 0},                    // no time measured
      {false, 0, 1000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.large << " " << c.count << " " << c.hundredths);
    EXPECT_EQ(IntmixScore(c.large, c.count, c.hundredths), c.score);
  }
}

}  // namespace
}  // namespace vt::intmix
