#include "children/fpumill/fpumill_args.h"

#include <gtest/gtest.h>

#include <vector>

namespace vt::fpumill {
namespace {

FpumillArgs Read(std::vector<const char*> argv) {
  argv.insert(argv.begin(), "FPUMILL.EXE");
  return ReadFpumillArgs(int(argv.size()), argv.data());
}

TEST(FpumillArgs, RunsOnlyWithTheLaunchMarkerAndACount) {
  EXPECT_FALSE(Read({}).launched);
  EXPECT_FALSE(Read({"1235", "1024", "1", "2"}).launched);
  EXPECT_FALSE(Read({"abc", "1024", "1", "2"}).launched);
  EXPECT_FALSE(Read({"1234"}).launched);
  EXPECT_TRUE(Read({"1234", "1024"}).launched);
  // Numbers count by their low 16 bits, as the 16-bit run time reads them.
  EXPECT_TRUE(Read({"66770", "1024"}).launched);
}

TEST(FpumillArgs, TargetOnlyWhenSegmentAndOffsetAreBothGiven) {
  EXPECT_FALSE(Read({"1234", "1024"}).result_target);
  EXPECT_FALSE(Read({"1234", "1024", "4660"}).result_target);
  const FpumillArgs full = Read({"1234", "1024", "4660", "22"});
  ASSERT_TRUE(full.result_target);
  EXPECT_EQ(*full.result_target, (FarPtr{22, 0x1234}));
  EXPECT_EQ(full.count, 1024);
}

TEST(FpumillArgs, NegativeSegmentTextGivesTheSegmentAbove8000h) {
  const FpumillArgs args = Read({"1234", "1024", "-32768", "100"});
  ASSERT_TRUE(args.result_target);
  EXPECT_EQ(args.result_target->seg, 0x8000);
  EXPECT_EQ(Read({"1234", "1024", "-1", "0"}).result_target->seg, 0xFFFF);
  EXPECT_EQ(Read({"1234", "-5", "1", "2"}).count, -5);
}

}  // namespace
}  // namespace vt::fpumill
