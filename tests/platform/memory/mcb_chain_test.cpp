#include "platform/memory/mcb_chain.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

class McbChainTest : public ::testing::Test {
 protected:
  MachineMemory memory_{0};
  McbChain chain_{memory_, 0x0100};
  void SetUp() override { chain_.Format(); }
  const uint16_t kAll = 0xA000 - 0x0100 - 1;
};

TEST_F(McbChainTest, AllocatesFirstFitAndMergesFreedNeighbours) {
  EXPECT_EQ(chain_.LargestFree(), kAll);
  auto a = chain_.Allocate(0x100, 8);
  auto b = chain_.Allocate(0x200, 8);
  EXPECT_EQ(chain_.Allocate(0x100, 9).error, McbChain::kOk);
  ASSERT_EQ(a.error, McbChain::kOk);
  EXPECT_EQ(a.value, 0x0101);
  EXPECT_EQ(b.value, 0x0101 + 0x101);
  EXPECT_EQ(chain_.Free(b.value), McbChain::kOk);
  EXPECT_EQ(chain_.Free(a.value), McbChain::kOk);
  // a and b merge into one block that a larger request fits.
  auto d = chain_.Allocate(0x300, 8);
  EXPECT_EQ(d.value, 0x0101);
  EXPECT_EQ(chain_.FreeOwnedBy(8), 1);
  EXPECT_EQ(chain_.FreeOwnedBy(9), 1);
  EXPECT_EQ(chain_.LargestFree(), kAll);
}

TEST_F(McbChainTest, ReportsTheLargestBlockWhenARequestDoesNotFit) {
  auto a = chain_.Allocate(0x1000, 8);
  auto r = chain_.Allocate(0xFFFF, 8);
  EXPECT_EQ(r.error, McbChain::kInsufficient);
  EXPECT_EQ(r.value, kAll - 0x1000 - 1);
  EXPECT_EQ(chain_.BlockSize(a.value), 0x1000);
}

TEST_F(McbChainTest, ResizesInPlaceAndKeepsTheBlockWhenGrowingFails) {
  auto a = chain_.Allocate(0x100, 8);
  auto b = chain_.Allocate(0x100, 8);
  EXPECT_EQ(chain_.Resize(a.value, 0x80).error, McbChain::kOk);
  EXPECT_EQ(chain_.BlockSize(a.value), 0x80);
  auto grow = chain_.Resize(a.value, 0x200);
  EXPECT_EQ(grow.error, McbChain::kInsufficient);
  EXPECT_EQ(grow.value, 0x100);  // its own 80h, the freed 7Fh and one header
  EXPECT_EQ(chain_.BlockSize(a.value), 0x80);
  EXPECT_EQ(chain_.BlockSize(b.value), 0x100);
}

TEST_F(McbChainTest, RefusesBlocksThatAreNotAllocatedAndDetectsADamagedChain) {
  auto a = chain_.Allocate(0x10, 8);
  EXPECT_EQ(chain_.Free(a.value + 1), McbChain::kInvalidBlock);
  EXPECT_EQ(chain_.Free(a.value), McbChain::kOk);
  EXPECT_EQ(chain_.Free(a.value), McbChain::kInvalidBlock);
  memory_.Write<uint8_t>(0x1000, 'X');  // the first header
  EXPECT_EQ(chain_.Allocate(1, 8).error, McbChain::kChainDestroyed);
}

}  // namespace
}  // namespace vt
