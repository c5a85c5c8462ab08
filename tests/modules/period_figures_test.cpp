// The memory and video tests on shipped profiles switched to the period clock: the
// figure each gives lies in the band worked out by hand from the cost table, and a
// second run gives it again to the digit.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/module_harness.h"

namespace vt {
namespace {

class PeriodFiguresTest : public testing_support::ModuleHarness {
 protected:
  // The test's figure, twice over on one machine.
  std::pair<uint64_t, uint64_t> RunTwice(const std::string& profile_name, const std::string& group,
                                         const std::string& test) {
    std::string error;
    auto profile = LoadMachineProfile(Machine::ProgramDirectory() + "/profiles/" + profile_name + ".toml", &error);
    EXPECT_TRUE(profile) << error;
    if (!profile) return {};
    profile->virtual_clock = profile->period_clock = true;
    Start(*profile, group);
    uint64_t figures[2] = {};
    for (uint64_t& figure : figures) {
      shell_->RunTest("KORVA " + test);
      const ResultItem* item = Item("KORVA " + test);
      EXPECT_TRUE(item && item->has_value) << test;
      if (item) figure = item->value;
    }
    return {figures[0], figures[1]};
  }
};

TEST_F(PeriodFiguresTest, MemoryAndVideoFiguresLieInTheBandsOfTheCostTable) {
  struct Case {
    const char* profile;
    const char* group;
    const char* test;
    uint64_t low, high;
  };
  const Case cases[] = {
      // XT, REP LODSB over 4096 bytes: 9 + 13 * 4096 = 53257 clocks and the refresh's 4
      // in 72, 56215; with the timer reads inside the interval (4 INs and an OUT of 9)
      // 56260 clocks = 14065 PIT clocks, 28130 steps of channel 0 in mode 3. The
      // module's rate 4773269 / 28130 = 169.7 KB/s.
      {"xt8088", "MEMTIM", "MEMTIM032", 166, 172},
      // XT with a CGA, a page of 2000 words by REP MOVSW: 17 + 4 (the second byte from
      // RAM) + 2 * 4 + 4 (two CGA transfers) = 33 a word, 9 + 66000 clocks and the
      // refresh's share, 69676: 68.5 pages (137000 characters) a second, in tens.
      {"xt8088", "GLYPHS", "GLYPHS004", 13400, 14000},
      // AT with an EGA, mode 10h filled by 14000 REP STOSW: 3 + two 8-bit EGA transfers
      // of 8 bus clocks (6 waits each) and the second cycle = 17 a word, 4 + 238000,
      // and four OUT DX,AX of 13: 238056 clocks, 33.6 fills of 224000 pixels a second:
      // 7.53 M pixels per second, in hundreds.
      {"at286", "PIXELS", "PIXELS002", 73700, 77000},
  };
  for (const Case& c : cases) {
    const auto [first, second] = RunTwice(c.profile, c.group, c.test);
    EXPECT_GE(first, c.low) << c.test;
    EXPECT_LE(first, c.high) << c.test;
    EXPECT_EQ(second, first) << c.test;
  }
}

}  // namespace
}  // namespace vt
