#include "rundown/battery_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace vt::rundown {
namespace {

// A power-supply directory: each supply a folder of attribute files.
class PowerSupplyDir {
 public:
  PowerSupplyDir() {
    char pattern[] = "/tmp/power-supply-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~PowerSupplyDir() { std::filesystem::remove_all(dir_); }
  void Add(const std::string& name, const std::map<std::string, std::string>& attributes) {
    std::filesystem::create_directories(dir_ + "/" + name);
    for (const auto& [file, value] : attributes) std::ofstream(dir_ + "/" + name + "/" + file) << value << "\n";
  }
  const std::string& path() const { return dir_; }

 private:
  std::string dir_;
};

TEST(BatteryLogTest, TheFirstSystemBatteryGivesChargeAndStatus) {
  const struct {
    std::map<std::string, std::map<std::string, std::string>> supplies;
    int percent;  // -1: no battery
    const char* status;
  } cases[] = {
      {{{"AC", {{"type", "Mains"}, {"online", "1"}}}, {"BAT0", {{"type", "Battery"}, {"capacity", "87"}, {"status", "Discharging"}}}},
       87, "discharging"},
      {{{"BAT1", {{"type", "Battery"}, {"energy_now", "30000"}, {"energy_full", "40000"}, {"status", "Charging"}}}},
       75, "charging"},
      {{{"BAT0", {{"type", "Battery"}, {"charge_now", "10"}, {"charge_full", "40"}, {"status", "Not charging"}}}},
       25, "not charging"},
      {{{"hid-mouse", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "50"}}},
        {"BAT0", {{"type", "Battery"}, {"capacity", "9"}, {"status", "Dis\x1b;charging"}}}},
       9, "discharging"},
      {{{"AC", {{"type", "Mains"}}}}, -1, ""},
      {{{"BAT0", {{"type", "Battery"}, {"capacity", "lots"}}}}, -1, ""},
  };
  for (const auto& c : cases) {
    PowerSupplyDir dir;
    for (const auto& [name, attributes] : c.supplies) dir.Add(name, attributes);
    const auto battery = ReadBattery(dir.path());
    ASSERT_EQ(battery.has_value(), c.percent >= 0) << c.percent;
    if (!battery) continue;
    EXPECT_EQ(battery->percent, c.percent);
    EXPECT_EQ(battery->status, c.status);
  }
  EXPECT_FALSE(ReadBattery("/nonexistent/power_supply"));
}

}  // namespace
}  // namespace vt::rundown
