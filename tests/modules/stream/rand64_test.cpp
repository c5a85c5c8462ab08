#include <gtest/gtest.h>

#include "modules/stream/rand64.h"
#include "stream_fixture.h"

namespace vt::stream {
namespace {

TEST(Rng, FirstDrawsAfterSeedOne) {
  RNG rng(1);
  const uint32_t expected[] = {1481765933, 1085377743, 1270216262, 1191391529, 812669700};
  for (uint32_t e : expected) EXPECT_EQ(rng.rand64(), e);
}

TEST(Rng, RandomReducesTheFirstDraws) {
  const uint32_t over8[] = {5, 7, 6, 1, 4};
  const uint32_t over100[] = {33, 43, 62, 29, 0};
  RNG a(1), b(1);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Random(a, 8), over8[i]);
    EXPECT_EQ(Random(b, 100), over100[i]);
  }
}

TEST(Rng, SeedZeroGivesZeroAndMultiplierStays) {
  RNG rng(0);
  EXPECT_EQ(rng.rand64(), 0u);
  EXPECT_EQ(rng.State[0], 1);
  for (int i = 0; i < 1000; ++i) rng.rand64();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rng.Mult[i], RNG::kMultiplier[i]);
}

// The word-wise arithmetic against the 64-bit recurrence, carries included.
TEST(Rng, MatchesTheSixtyFourBitRecurrence) {
  constexpr uint64_t kA = 0x5851F42D4C957F2DULL;
  for (uint32_t seed : {1u, 0xFFFFFFFFu, 0x80000000u, 12345u}) {
    RNG rng(seed);
    uint64_t x = seed;
    for (int i = 0; i < 20000; ++i) {
      x = kA * x + 1;
      ASSERT_EQ(rng.rand64(), uint32_t(x >> 32) & 0x7FFFFFFFu) << "seed " << seed << " draw " << i;
    }
  }
}

TEST(Rng, AddCarriesUpwardAndDropsTheTopCarry) {
  RNG rng(0);
  rng.State[0] = 0xFFFF;
  rng.State[1] = 0xFFFF;
  rng.AddLong(1, 0);
  EXPECT_EQ(rng.State[0], 0);
  EXPECT_EQ(rng.State[1], 0);
  EXPECT_EQ(rng.State[2], 1);
  rng.State[3] = 0xFFFF;
  rng.AddLong(0x00010000u, 3);  // its high word lies past the top: not added
  EXPECT_EQ(rng.State[3], 0xFFFF);
  rng.AddLong(1, 3);
  EXPECT_EQ(rng.State[3], 0);
  EXPECT_EQ(rng.Mult[0], RNG::kMultiplier[0]);
}

using ModuleRandom = StreamFixture;

TEST_F(ModuleRandom, UsesTheModuleGeneratorSeededWithOne) {
  EXPECT_EQ(Random(8), 5u);
  EXPECT_EQ(Random(8), 7u);
}

}  // namespace
}  // namespace vt::stream
