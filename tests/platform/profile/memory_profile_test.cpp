// The memory configuration keys of the machine profile.
#include <gtest/gtest.h>

#include "platform/profile/machine_profile.h"

namespace vt {
namespace {

TEST(MemoryProfileTest, KeysReadBackAndUnsetSizesStayUnset) {
  std::string error;
  const auto p = ParseMachineProfile(R"([machine]
processor = "80286"
cmos_extended_kb = 8192
ramdisk_kb = 256
xms = false
xms_handles = 16
xms_free_handles = 3
xms_umb_kb = 48
virtual_8086 = true
)", &error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->processor, "80286");
  EXPECT_EQ(p->cmos_extended_kb, 8192u);
  EXPECT_FALSE(p->bios_extended_kb);
  EXPECT_FALSE(p->xms_free_kb);
  EXPECT_EQ(p->ramdisk_kb, 256u);
  EXPECT_FALSE(p->xms);
  EXPECT_EQ(p->xms_handles, 16);
  EXPECT_EQ(p->xms_free_handles, 3);
  EXPECT_EQ(p->xms_umb_kb, 48);
  EXPECT_TRUE(p->virtual_8086);
  const auto again = ParseMachineProfile(p->ToToml(), &error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->ToToml(), p->ToToml());
}

TEST(MemoryProfileTest, OutOfRangeValuesAreNamed) {
  const struct {
    const char* text;
    const char* key;
  } cases[] = {
      {"[machine]\ncmos_extended_kb = 65536\n", "cmos_extended_kb"},
      {"[machine]\nbios_extended_kb = -1\n", "bios_extended_kb"},
      {"[machine]\nextended_kb = 1024\nramdisk_kb = 2048\n", "ramdisk_kb"},
      {"[machine]\nxms_handles = 0\n", "xms_handles"},
      {"[machine]\nxms_handles = 8\nxms_free_handles = 9\n", "xms_free_handles"},
      {"[machine]\nxms_umb_kb = 65\n", "xms_umb_kb"},
      {"[machine]\nprocessor = \"V40\"\n", "processor"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseMachineProfile(c.text, &error)) << c.text;
    EXPECT_NE(error.find(c.key), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace vt
