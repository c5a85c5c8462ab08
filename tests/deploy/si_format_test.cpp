#include <gtest/gtest.h>

#include "shell/si_format.h"
#include "shell/shell_texts.h"

namespace vt {
namespace {

struct SiCase {
  double value;
  const char* unit;
  int unit_exponent;
  const char* number;
  const char* shown_unit;
};

TEST(SiFormatTest, ThreeSignificantDigitsAndAPrefix) {
  const SiCase cases[] = {
      {1560000, "KB/s", 3, "1.56", "GB/s"},          // KB/s carries its own kilo
      {2486.73, "KB/s", 3, "2.49", "MB/s"},
      {999.4, "KB/s", 3, "999", "KB/s"},
      {999.6, "KB/s", 3, "1.00", "MB/s"},            // rounding carries into the next prefix
      {0.5, "KB/s", 3, "500", "B/s"},
      {17690935400, "characters per second", 0, "17.7", "G characters per second"},
      {2906.12, "per second", 0, "2.91", "k per second"},
      {42.5, "points", 0, "42.5", "points"},
      {0.05, "points", 0, "0.0500", "points"},       // no sub-unit prefix before a word
      {2.96, "ms", -3, "2.96", "ms"},
      {2960, "ms", -3, "2.96", "s"},
      {0.05, "ms", -3, "50.0", "\u00B5s"},
      {1e30, "KB/s", 3, "1000000000", "YB/s"},          // beyond the largest prefix
      {0, "ms", -3, "0", "ms"},
      // A unit that does not start with its own prefix letter keeps it; the new one goes before.
      {5000, "Ko/s", 3, "5.00", "Mo/s"},
      {5000, "Kibi", 0, "5.00", "k Kibi"},
      {5000, "xB/s", 3, "5.00", "k xB/s"},
  };
  for (const auto& c : cases) {
    const SiScale s = ChooseSiScale(c.value, c.unit, c.unit_exponent);
    EXPECT_EQ(SiNumber(c.value, s), c.number) << c.value << " " << c.unit;
    EXPECT_EQ(s.unit, c.shown_unit) << c.value << " " << c.unit;
  }
}

TEST(SiFormatTest, OtherValuesOfARowTakeTheScaleOfTheFirst) {
  const SiScale s = ChooseSiScale(2486.73, "KB/s", 3);
  EXPECT_EQ(SiNumber(2351.2, s), "2.35");
  EXPECT_EQ(SiNumber(10999.0, s), "11.00");
  EXPECT_EQ(SiNumber(0.4, s), "0.00");
}

TEST(SiFormatTest, ItemsTakeTheirUnitsOwnPrefixAndAddressesStayAsTheyAre) {
  // STREAM (8:2, KB/s), SEEKER (7:3, ms), ALUSET (5:3, per second), MEMTIM addresses (11:5).
  const auto stream = ItemSiScale(1560000, "KB/s", 8 << 16 | 2, "KORVA STREAM003");
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->unit, "GB/s");
  const auto seek = ItemSiScale(2960, "ms", 7 << 16 | 3, "KORVA SEEKER001");
  ASSERT_TRUE(seek);
  EXPECT_EQ(seek->unit, "s");
  const auto sort = ItemSiScale(2906.12, "per second", 5 << 16 | 3, "KORVA ALUSET007");
  ASSERT_TRUE(sort);
  EXPECT_EQ(sort->unit, "k per second");
  EXPECT_FALSE(ItemSiScale(16838656, "address", 11 << 16 | 5, "KORVA MEMTIM003"));
}

// No value of the table is a prefix-less number of more than four digits.
TEST(SiFormatTest, NoLargeNumberWithoutAPrefix) {
  for (double v = 1; v < 1e20; v *= 3.7) {
    for (const char* unit : {"KB/s", "per second"}) {
      const SiScale s = ChooseSiScale(v, unit, unit[0] == 'K' ? 3 : 0);
      const std::string n = SiNumber(v, s);
      EXPECT_LE(n.find('.') == std::string::npos ? n.size() : n.find('.'), 3u) << v << " " << n;
    }
  }
}

}  // namespace
}  // namespace vt
