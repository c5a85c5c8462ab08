#include "platform/profile/machine_profile.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(ProfileTest, ReadsBackWhatItWrites) {
  MachineProfile p;
  p.processor = "80386";
  p.fpu = false;
  p.extended_kb = 4096;
  p.virtual_clock = true;
  p.start_time = "23:59:50";
  p.display = DisplayAdapter::kMonochrome;
  p.drives = {{'C', "/tmp/c"}, {'D', ""}};
  p.faults = {{"dos.48", 2, 3, 8}};
  p.cpu_engine = "interpreter";
  std::string error;
  auto back = ParseMachineProfile(p.ToToml(), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->processor, "80386");
  EXPECT_FALSE(back->fpu);
  EXPECT_EQ(back->extended_kb, 4096u);
  EXPECT_TRUE(back->virtual_clock);
  EXPECT_EQ(back->start_time, "23:59:50");
  EXPECT_EQ(back->display, DisplayAdapter::kMonochrome);
  ASSERT_EQ(back->drives.size(), 2u);
  EXPECT_EQ(back->drives[1].letter, 'D');
  ASSERT_EQ(back->faults.size(), 1u);
  EXPECT_EQ(back->faults[0].every, 3u);
  EXPECT_EQ(back->faults[0].code, 8);
  EXPECT_EQ(back->cpu_engine, "interpreter");
}

TEST(ProfileTest, BadInputGetsAClearError) {
  const std::pair<const char*, const char*> cases[] = {
      {"[machine]\nprocessor = \"Z80\"", "unknown processor"},
      {"[machine]\nextended_kb = 100000", "extended_kb"},
      {"[machine]\nclock = \"fast\"", "clock"},
      {"[machine]\ncpu_engine = \"jit\"", "cpu_engine"},
      {"[machine]\nstart_time = \"25:00:00\"", "start_time"},
      {"[[drive]]\nletter = \"CD\"", "drive letter"},
      {"[[drive]]\nletter = \"C\"\n[[drive]]\nletter = \"c\"", "given twice"},
      {"[[fault]]\nat = 0\nkind = \"x\"", "fault at"},
      {"[machine\n", "profile:"},
  };
  for (const auto& [text, expected] : cases) {
    std::string error;
    EXPECT_FALSE(ParseMachineProfile(text, &error)) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace vt
