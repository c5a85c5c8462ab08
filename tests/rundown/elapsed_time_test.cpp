#include "rundown/elapsed_time.h"

#include <gtest/gtest.h>

namespace vt::rundown {
namespace {

TEST(ElapsedTimeTest, TicksBecomeTheTimeWithTheLanguagesSeparators) {
  const struct {
    uint32_t ticks;
    const char* time;
  } cases[] = {
      {0, "00:00:00.00"},
      {19, "00:00:01.04"},
      {65543, "00:59:59.98"},
      // Past 36:24:31.94 the hours go on counting, and take more digits from 100 on.
      {2386400, "36:24:34.19"},
      {0xFFFFFFFF, "65528:39:57.04"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatElapsed(ElapsedHundredths(c.ticks), ':', '.'), c.time) << c.ticks;
  EXPECT_EQ(ElapsedHundredths(19), 104u);
  EXPECT_EQ(ElapsedHundredths(65543), 359998u);
  // One hour, two minutes, three seconds and four hundredths.
  EXPECT_EQ(FormatElapsed(372304, '.', ','), "01.02.03,04");
}

}  // namespace
}  // namespace vt::rundown
