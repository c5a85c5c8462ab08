#include <gtest/gtest.h>

#include "platform/profile/machine_profile.h"

namespace vt {
namespace {

std::optional<MachineProfile> Parse(const std::string& machine_keys, std::string* error) {
  return ParseMachineProfile("[machine]\n" + machine_keys + "\n", error);
}

TEST(DisplayProfileTest, ShorthandsAndFullFormsReadBack) {
  struct Case {
    const char* keys;
    DisplayAdapter display;
    DisplayMonitor monitor;
    DisplayAdapter second;
    bool monochrome;
  } cases[] = {
      {"display = \"vga\"", DisplayAdapter::kVga, DisplayMonitor::kAnalog, DisplayAdapter::kNone, false},
      {"display = \"ega\"", DisplayAdapter::kEga, DisplayMonitor::kEnhanced, DisplayAdapter::kNone, false},
      {"display = \"mono\"", DisplayAdapter::kMonochrome, DisplayMonitor::kMonochrome, DisplayAdapter::kNone, true},
      {"display = \"cga\"", DisplayAdapter::kCga, DisplayMonitor::kColour, DisplayAdapter::kNone, false},
      {"display = \"ega\"\nmonitor = \"monochrome\"", DisplayAdapter::kEga, DisplayMonitor::kMonochrome,
       DisplayAdapter::kNone, true},
      {"display = \"vga\"\nsecond_display = \"hercules_plus\"", DisplayAdapter::kVga, DisplayMonitor::kAnalog,
       DisplayAdapter::kHerculesPlus, false},
      {"display = \"mda\"\nsecond_display = \"ega\"", DisplayAdapter::kMonochrome, DisplayMonitor::kMonochrome,
       DisplayAdapter::kEga, true},
      {"display = \"incolor\"", DisplayAdapter::kInColor, DisplayMonitor::kEnhanced, DisplayAdapter::kNone, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::string error;
    auto p = Parse(c.keys, &error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->display, c.display);
    EXPECT_EQ(ActiveMonitor(*p), c.monitor);
    EXPECT_EQ(p->second_display, c.second);
    EXPECT_EQ(MonochromeDisplay(*p), c.monochrome);
    auto again = ParseMachineProfile(p->ToToml(), &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->display, p->display);
    EXPECT_EQ(again->monitor, p->monitor);
    EXPECT_EQ(again->second_display, p->second_display);
  }
}

TEST(DisplayProfileTest, ImpossibleDisplaysAreRefusedByName) {
  const char* bad[][2] = {
      {"display = \"svga\"", "display must be"},
      {"display = \"vga\"\nmonitor = \"enhanced\"", "vga display drives"},
      {"display = \"mda\"\nmonitor = \"colour\"", "line 1: [machine]: a mono display drives a monochrome monitor"},
      {"display = \"vga\"\nsecond_display = \"ega\"", "two ega or vga"},
      {"display = \"vga\"\nsecond_display = \"cga\"", "[machine]: second_display must sit on the other side"},
      {"display = \"mda\"\nsecond_display = \"hercules\"", "other side"},
      {"display = \"incolor\"\nsecond_display = \"cga\"", "incolor card takes no second"},
      {"monitor = \"plasma\"", "monitor must be"},
  };
  for (auto& b : bad) {
    std::string error;
    EXPECT_FALSE(Parse(b[0], &error)) << b[0];
    EXPECT_NE(error.find(b[1]), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace vt
