#include "modules/pixels/pixels_scores.h"

#include <gtest/gtest.h>

namespace vt::pixels {
namespace {

TEST(PixelsScoresTest, FormulasDivideFirstTruncateAndKeepValuesAbove32Bits) {
  const struct {
    const char* what;
    uint64_t got, want;
  } cases[] = {
      {"fill, 250 fills in 1000 hundredths, 640x480", FillValue(307200, 1000, 250), 76750},
      {"fill, 640x350", FillValue(224000, 1000, 250), 56000},
      {"fill, division before the multiplication", FillValue(307200, 1001, 1000), 306000},
      {"copy, 1200 strips in 1000 hundredths, 640x480", CopyValue(307200, 1000, 1200), 921600},
      {"copy, 640x350", CopyValue(224000, 999, 1200), 672000},
      {"fill above 32 bits, whole", FillValue(307200, 1, 20000000), 6144000000000u},
      {"copy above 32 bits, whole", CopyValue(307200, 1, 6000), 4608000000u},
      {"fill with Duration 0 is 0", FillValue(307200, 0, 5), 0},
      {"copy with Duration 0 is 0", CopyValue(307200, 0, 12), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(PixelsScoresTest, DurationsAreHundredthsOfTheTicks) {
  EXPECT_EQ(FillDuration(182, 182), 1000);
  EXPECT_EQ(FillDuration(183, 182), 1005);  // 1005.49 truncated
  EXPECT_EQ(FillDuration(0, 182), 0);
  EXPECT_EQ(CopyDuration(182), 1000);
  EXPECT_EQ(CopyDuration(1), 5);
  EXPECT_EQ(CopyDuration(1573040), 8643076);  // a whole day fits
}

}  // namespace
}  // namespace vt::pixels
