// The sort's and sieve's period cost: what each pass charges per model, the counts the
// sort's compares and copies give, and nothing charged on the other clocks.
#include "modules/aluset/kernel_costs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "modules/aluset/sieve.h"
#include "modules/aluset/strsort.h"
#include "platform/runtime/random.h"
#include "tests/modules/aluset/aluset_fixture.h"

namespace vt::aluset {
namespace {

using KernelCostTest = AlusetFixture;

// PIT counts the clock moves while `work` runs.
template <class Work>
uint64_t CountsOf(Machine& m, Work&& work) {
  const uint64_t start = m.clock().PitCounts();
  work();
  return m.clock().PitCounts() - start;
}

double CountsFor(uint64_t cycles, uint32_t hz) { return double(cycles) * MachineClock::kPitHz / hz; }

TEST_F(KernelCostTest, EachSievePassChargesItsModelledCycles) {
  // A pass: set-up, 4095 REP STOSW steps, 8191 entries, 6292 struck out, 1899 primes,
  // 14999 stores. On the 8088: 341 + 4095 * 14 + 8191 * 60 + 6292 * 16 + 1899 * 103 +
  // 14999 * 64 = 1805336; refresh (4 of every 18 * 4772727 / 1193182 = 72 clocks) makes
  // it 1805336 * 72 / 68 = 1911532.
  const struct {
    const char* processor;
    uint32_t hz;
    uint64_t pass;     // the processor's cycles
    uint64_t charged;  // with refresh's share
  } cases[] = {
      {"8088", 4772727, 1805336, 1911532}, {"8086", 8000000, 1327452, 1372957},
      {"V20", 4772727, 1710882, 1811522},  {"80286", 8000000, 577779, 602751},
      {"80386", 25000000, 508486, 508486}, {"80486", 33000000, 207326, 207326},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.processor);
    StartPeriod(c.processor, c.hz);
    const ProcessorModel::Kind kind = machine().processor().kind();
    EXPECT_EQ(SievePassCycles(kind), c.pass);
    EXPECT_EQ(WithRefresh(PeriodClock::RefreshClocks(kind), c.hz, c.pass), c.charged);
    // Two passes more move the clock by two passes' time, whatever the clock calls
    // around them cost (each run's last fractions of a count and of a refresh-stretched
    // clock carried, and `charged` rounded per pass: within three).
    const uint64_t one = CountsOf(machine(), [] { sieve(1); });
    const uint64_t three = CountsOf(machine(), [] { sieve(3); });
    EXPECT_NEAR(double(three - one), 2 * CountsFor(c.charged, c.hz), 3.0);
  }
}

TEST_F(KernelCostTest, TheSortCountsWhatItsCompareAndCopiesStep) {
  // "b" first, then 199 texts "a": every row's first compare finds the "b" and moves it
  // one row on (199 exchanges, the mismatch in the first byte); the other 19701 compares
  // are of "a" with "a", two bytes each. Every scan is of a one-byte text: two steps. An
  // exchange copies "b", "a" and "b" again: 2 + 2 + 2 bytes.
  SortTable table{};
  std::strcpy(table[0], "b");
  for (int i = 1; i < kSortTexts; ++i) std::strcpy(table[i], "a");
  SortWork work;
  ExchangeSort(table, work);
  EXPECT_EQ(work.compares, 19900u);
  EXPECT_EQ(work.exchanges, 199u);
  EXPECT_EQ(work.scanned, 39800u);
  EXPECT_EQ(work.compared, 199u + 2 * 19701u);
  EXPECT_EQ(work.copied, 6 * 199u);
  EXPECT_STREQ(table[kSortTexts - 1], "b");
  EXPECT_STREQ(table[0], "a");
  // 8088: 19900 * 470 + 19701 * 16 + 199 * 1129 + 39800 * 15 + 39601 * 22 + 1194 * 32.
  EXPECT_EQ(SortCycles(work, ProcessorModel::k8088), 11399317u);
  // 80486: 19900 * 64 + 19701 * 3 + 199 * 172 + 39800 * 5 + 39601 * 7 + 1194 * 8.
  EXPECT_EQ(SortCycles(work, ProcessorModel::k80486), 1852690u);

  // The fill: a text drawn to its terminator, or 15 bytes when none came.
  SortTable filled{};
  std::strcpy(filled[0], "abc");                // 4 drawn
  std::strcpy(filled[1], "abcdefghijklmn");     // 14 and the terminator
  std::strcpy(filled[2], "abcdefghijklmno");    // 15, no terminator drawn
  SortWork fill;
  CountFill(filled, fill);
  EXPECT_EQ(fill.texts, 200u);
  EXPECT_EQ(fill.drawn, 4u + 15 + 15 + 197);
}

TEST_F(KernelCostTest, TheCountingSortGivesTheHostSortsOrder) {
  for (const uint16_t seed : {1, 7, 999}) {
    SortTable host, counted;
    rt::srand(seed);
    FillSortTable(host);
    std::memcpy(counted, host, sizeof host);
    ExchangeSort(host);
    SortWork work;
    ExchangeSort(counted, work);
    EXPECT_EQ(std::memcmp(host, counted, sizeof host), 0) << seed;
    EXPECT_EQ(work.compares, 19900u);
  }
}

TEST_F(KernelCostTest, ASortOnThePeriodClockChargesItsCountsAndRepeats) {
  // The fill and the sort of the generator's first 200 texts, counted apart.
  rt::srand(1);
  SortTable table;
  FillSortTable(table);
  SortWork fill, sort;
  CountFill(table, fill);
  ExchangeSort(table, sort);
  const uint64_t expected = WithRefresh(4, 4772727, SortCycles(fill, ProcessorModel::k8088)) +
                            WithRefresh(4, 4772727, SortCycles(sort, ProcessorModel::k8088));
  uint64_t moved[2];
  for (uint64_t& counts : moved) {
    StartPeriod("8088", 4772727);
    rt::srand(1);
    counts = CountsOf(machine(), [] { strsort(); });
  }
  EXPECT_EQ(moved[0], moved[1]);
  // The clock calls around the sort may cost a little more; a thousandth is far above
  // them.
  EXPECT_GE(double(moved[0]), CountsFor(expected, 4772727) - 1);
  EXPECT_LE(double(moved[0]), CountsFor(expected, 4772727) * 1.001);
}

TEST_F(KernelCostTest, TheVirtualClockIsChargedNothing) {
  const uint64_t moved = CountsOf(machine(), [] {
    sieve(3);
    strsort();
  });
  EXPECT_EQ(moved, 0u);
}

}  // namespace
}  // namespace vt::aluset
