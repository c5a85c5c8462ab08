// The kernel drivers on the virtual clock. An INT 21h hook lets each kernel call take a
// scripted number of ticks: at the DOS time read of every endhund (each second AH=2Ch)
// the clock moves on, so the loop's end, its count and the rate are exact.
#include "modules/aluset/fnproc.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/machine.h"
#include "tests/modules/aluset/aluset_fixture.h"

namespace vt::aluset {
namespace {

// Ticks the n-th kernel call (from 1) takes.
std::function<uint32_t(uint32_t)> g_ticks_of_call;
uint32_t g_time_reads = 0;
uint32_t g_kernel_calls = 0;

void TimedDos(Regs& r) {
  Machine& m = Machine::Current();
  if (r.ah() == 0x2C && ++g_time_reads % 2 == 0) m.AdvanceTicks(g_ticks_of_call(++g_kernel_calls));
  m.code().FarCall<InterruptHandler>(Machine::BuiltinVector(0x21), r);
}

class KernelDriverTest : public AlusetFixture {
 protected:
  void SetUp() override {
    AlusetFixture::SetUp();
    g_time_reads = g_kernel_calls = 0;
    machine().SetVector(0x21, machine().code().FarOf<InterruptHandler>(TimedDos));
  }
};

TEST_F(KernelDriverTest, FiftySortsInTenSecondsGive500) {
  // 18 calls of 3 ticks and 32 of 4: the 50th ends at 182 ticks.
  g_ticks_of_call = [](uint32_t n) { return n <= 18 ? 3u : 4u; };
  EXPECT_EQ(fnStrsort(182), 500u);
  EXPECT_EQ(g_kernel_calls, 50u);
}

TEST_F(KernelDriverTest, SevenSieveCallsInTenSecondsGive700) {
  g_ticks_of_call = [](uint32_t) { return 26u; };
  EXPECT_EQ(fnSieve(182), 700u);
  EXPECT_EQ(g_kernel_calls, 7u);
}

TEST_F(KernelDriverTest, AKernelLongerThanTheMinimumRunsOnce) {
  g_ticks_of_call = [](uint32_t) { return 364u; };
  EXPECT_EQ(fnSieve(182), 50u);  // 1 x 100000 / 2000 hundredths
  EXPECT_EQ(g_kernel_calls, 1u);
}

TEST(KernelRate, SixtyFourBitProductSameWhereThirtyTwoBitsHeldIt) {
  const struct {
    uint32_t count, scale;
    int32_t ticks;
    uint64_t rate;
  } cases[] = {
      {50, 10000, 182, 500},
      {7, 100000, 182, 700},
      {1, 10000, 183, 9},               // 1005 hundredths, truncated
      {100000, 100000, 182, 10000000},  // 10^10 overflows 32 bits
      {4000000000u, 100000, 1, 80000000000000u},  // above 32 bits, whole
      {3, 10000, 0, 30000},  // no tick elapsed: counted as one hundredth
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " x " << c.scale << " in " << c.ticks);
    EXPECT_EQ(KernelRate(c.count, c.scale, c.ticks), c.rate);
  }
}

}  // namespace
}  // namespace vt::aluset
