// What ALUSET hands its children: the block address as base-16 text and the argument
// vectors and texts of FPUMILL, read back as a child reads them.
#include "modules/aluset/child_params.h"

#include <gtest/gtest.h>

#include "platform/runtime/format.h"
#include "tests/modules/aluset/aluset_fixture.h"

namespace vt::aluset {
namespace {

using ChildParamsTest = AlusetFixture;

TEST_F(ChildParamsTest, BlockAddressIsLowerCaseBase16OfSegmentAndOffset) {
  const struct {
    FarPtr block;
    const char* text;
  } cases[] = {{{0x0004, 0x9FF0}, "9ff00004"}, {{0x0004, 0x5A2C}, "5a2c0004"}, {{0x00CC, 0x0001}, "100cc"},
               {{0x0000, 0x0000}, "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    BuildMixArguments(g(), "ALUP64.EXE", c.block);
    EXPECT_STREQ(g().buf, c.text);
    EXPECT_EQ(g().bufptrs, Far(g().buf));
    EXPECT_STREQ(Text(g().ChildArgv[0]), "ALUP64.EXE");
    EXPECT_EQ(g().ChildArgv[1], g().bufptrs);
    EXPECT_TRUE(g().ChildArgv[2].IsNull());
    // The child's reading gives the same pointer back.
    uint32_t address = 0;
    ASSERT_EQ(rt::Scan(Text(g().ChildArgv[1]), "%lx", &address), 1);
    EXPECT_EQ((FarPtr{uint16_t(address), uint16_t(address >> 16)}), c.block);
  }
}

TEST_F(ChildParamsTest, FpumillArgumentsNameTheResultVariable) {
  BuildFloatArguments(g());
  const char* expected[] = {"FPUMILL.EXE", "1234", "1024"};
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(Text(g().FloatArgv[i]), expected[i]);
  EXPECT_EQ(std::string(Text(g().FloatArgv[3])), std::to_string(program_->data_segment()));
  EXPECT_EQ(std::string(Text(g().FloatArgv[4])), std::to_string(offsetof(AlusetData, Result)));
  EXPECT_TRUE(g().FloatArgv[5].IsNull());
  EXPECT_STREQ(Text(g().EmuEnv[0]), "87=N");
  EXPECT_STREQ(Text(g().EmuEnv[1]), "87=N");
  EXPECT_TRUE(g().EmuEnv[2].IsNull());
}

TEST_F(ChildParamsTest, DataSegmentFrom8000hPrintsNegative) {
  Start("", 0x8000);
  ASSERT_GE(program_->data_segment(), 0x8000);
  BuildFloatArguments(g());
  EXPECT_EQ(std::string(g().DataSegText), std::to_string(int(program_->data_segment()) - 65536));
  int16_t read_back = 0;
  ASSERT_EQ(rt::Scan(g().DataSegText, "%d", &read_back), 1);
  EXPECT_EQ(uint16_t(read_back), program_->data_segment());
}

}  // namespace
}  // namespace vt::aluset
