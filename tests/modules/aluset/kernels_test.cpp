// The sort and sieve kernels and the hundredths timer around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "modules/aluset/beghund.h"
#include "modules/aluset/sieve.h"
#include "modules/aluset/strsort.h"
#include "platform/machine.h"
#include "platform/runtime/random.h"
#include "tests/modules/aluset/aluset_fixture.h"

namespace vt::aluset {
namespace {

bool IsPrime(uint32_t n) {
  if (n < 2) return false;
  for (uint32_t d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

using KernelTest = AlusetFixture;

TEST_F(KernelTest, SieveLeavesOneExactlyWhereTwoIPlusThreeIsPrime) {
  std::memset(g().flags, 0xAA, sizeof g().flags);
  sieve(1);
  int ones = 0;
  for (uint32_t i = 0; i < kSieveSize; ++i) {
    ASSERT_EQ(g().flags[i], IsPrime(2 * i + 3) ? 1 : 0) << "entry " << i;
    ones += g().flags[i];
  }
  EXPECT_EQ(ones, 1899);
  EXPECT_EQ(g().flags[kSieveSize], 0xAA);  // entry 8191 is not the sieve's
  sieve(10);
  EXPECT_EQ(std::count(g().flags, g().flags + kSieveSize, 1), 1899);
}

TEST(RunTimeRandom, SeededWithOneGivesTheGeneratorsSequence) {
  rt::srand(1);
  const int16_t expected[] = {346, 130, 10982, 1090, 11656};
  for (const int16_t value : expected) EXPECT_EQ(rt::rand(), value);
  for (int i = 0; i < 100000; ++i) {
    const int16_t r = rt::rand();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, rt::kRandMax);
  }
}

std::vector<std::string> Texts(const SortTable& table) {
  std::vector<std::string> texts;
  for (const auto& text : table) texts.emplace_back(text);
  return texts;
}

TEST_F(KernelTest, StrsortSortsTheSameRandomTextsOnEveryRun) {
  SortTable first, second;
  rt::srand(1);
  FillSortTable(first);
  const std::vector<std::string> unsorted = Texts(first);
  ExchangeSort(first);
  rt::srand(1);
  FillSortTable(second);
  ExchangeSort(second);

  const std::vector<std::string> sorted = Texts(first);
  EXPECT_EQ(sorted, Texts(second));
  // Ascending as unsigned characters, and the same texts as before the sort.
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_LE(std::strcmp(first[i - 1], first[i]), 0) << i;
  std::vector<std::string> expected = unsorted;
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return std::strcmp(a.c_str(), b.c_str()) < 0;
  });
  EXPECT_EQ(sorted, expected);
  // Texts of up to 15 random bytes; a zero byte ends one early.
  rt::srand(1);
  size_t first_length = 0;
  while (first_length < 15 && (rt::rand() & 0xFF) != 0) ++first_length;
  EXPECT_EQ(unsorted[0].size(), first_length);
  for (const auto& text : unsorted) EXPECT_LE(text.size(), 15u);
  // Bytes of 80h and above sort after all others.
  EXPECT_TRUE(std::any_of(sorted.begin(), sorted.end(), [](const std::string& t) { return !t.empty() && uint8_t(t[0]) >= 0x80; }));
}

TEST(Convert, HundredthsSinceMidnight) {
  EXPECT_EQ(convert(0x0000, 0x0000), 0u);
  EXPECT_EQ(convert(0x0102, 0x0304), 372304u);           // 01:02:03.04
  EXPECT_EQ(convert(0x173B, 0x3B63), 8639999u);          // 23:59:59.99
  EXPECT_EQ(convert(uint16_t(0x0000 + (24 << 8)), 0x0000), 8640000u);  // hour 24
}

// Hundredths that `ticks` BIOS ticks last, as the DOS clock counts them.
double HundredthsOf(uint32_t ticks) { return ticks * 65536.0 * 100.0 / 1193182.0; }

TEST_F(KernelTest, EndhundMeasuresAcrossMidnight) {
  Start("23:59:59");
  beghund();
  machine().AdvanceTicks(40);  // midnight falls after about 16 of them
  const uint16_t hundredths = endhund();
  // Without the added 24 hours the difference is negative (FFFFh). The DOS clock's day of
  // 1573040 ticks ends 15 hundredths short of 24 hours, so its time jumps that much at
  // midnight.
  EXPECT_NEAR(hundredths, HundredthsOf(40) + 15, 6.0);
}

TEST_F(KernelTest, EndhundGivesFFFFhFrom65536Hundredths) {
  const struct {
    uint32_t ticks;
    bool capped;
  } cases[] = {{0, false}, {11900, false}, {12000, true}, {200000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ticks);
    Start("08:00:00");
    beghund();
    machine().AdvanceTicks(c.ticks);
    const uint16_t hundredths = endhund();
    if (c.capped) {
      EXPECT_EQ(hundredths, 0xFFFF);
    } else {
      EXPECT_NEAR(hundredths, HundredthsOf(c.ticks), 6.0);
      EXPECT_LT(hundredths, 0xFFFF);
    }
  }
}

}  // namespace
}  // namespace vt::aluset
