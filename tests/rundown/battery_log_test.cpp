#include "rundown/battery_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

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
  };
  for (const auto& c : cases) {
    PowerSupplyDir dir;
    for (const auto& [name, attributes] : c.supplies) dir.Add(name, attributes);
    const auto battery = ReadBattery(dir.path());
    ASSERT_EQ(battery.has_value(), c.percent >= 0) << c.percent;
    if (!battery) continue;
    EXPECT_EQ(battery->percent, std::optional<int>(c.percent));
    EXPECT_EQ(battery->status, c.status);
  }
  EXPECT_FALSE(ReadBattery("/nonexistent/power_supply"));
}

// Figures that overflow a product or make no sense: the charge is unknown, never a
// wrapped number; a battery a little over its full figure is full.
TEST(BatteryLogTest, AbsurdChargesAreUnknownAndNoProductOverflows) {
  constexpr const char* kHuge = "9223372036854775807";
  const struct {
    std::map<std::string, std::string> attributes;
    std::optional<int> percent;
  } cases[] = {
      {{{"energy_now", kHuge}, {"energy_full", "1"}}, std::nullopt},
      {{{"energy_now", kHuge}, {"energy_full", kHuge}}, 100},
      {{{"energy_now", "4611686018427387903"}, {"energy_full", kHuge}}, 49},
      {{{"charge_now", "41000"}, {"charge_full", "40000"}}, 100},
      {{{"charge_now", "-5"}, {"charge_full", "40000"}}, std::nullopt},
      {{{"energy_now", "10"}, {"energy_full", "0"}}, std::nullopt},
      {{{"capacity", "250"}}, std::nullopt},
      // A capacity that is there but no number is an unknown charge, not no battery.
      {{{"capacity", "abc"}}, std::nullopt},
      {{{"capacity", "12345678901234567890"}}, std::nullopt},
      {{{"capacity", std::string("\0\0\0", 3)}}, std::nullopt},
      {{{"energy_now", "x"}, {"energy_full", "40000"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    PowerSupplyDir dir;
    auto attributes = c.attributes;
    attributes["type"] = "Battery";
    dir.Add("BAT0", attributes);
    const auto battery = ReadBattery(dir.path());
    ASSERT_TRUE(battery);
    EXPECT_EQ(battery->percent, c.percent) << attributes.begin()->second;
  }
  const std::string log = PowerSupplyDir().path() + "-log.csv";
  std::string error;
  ASSERT_TRUE(AppendBatteryLine(log, "00:01:00.00", BatteryState{std::nullopt, "discharging"}, &error)) << error;
  std::ifstream in(log);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "00:01:00.00,unknown,discharging");
  ASSERT_TRUE(AppendBatteryHeading(log, &error)) << error;
  std::getline(in, line);
  EXPECT_EQ(line, "elapsed,percent,status");
  std::filesystem::remove(log);
}

// Attributes read as sysfs has them: one short line of a regular file. A FIFO would
// block the reader and /dev/zero never ends; both are refused at the start, by name.
TEST(BatteryLogTest, AnAttributeThatIsNoRegularFileIsNeitherReadNorWaitedFor) {
  const struct {
    const char* what;
    std::function<void(const std::string& attribute)> make;
    const char* kind;
  } cases[] = {
      {"a FIFO", [](const std::string& a) { mkfifo(a.c_str(), 0600); }, "a FIFO"},
      {"a link to /dev/zero", [](const std::string& a) { std::filesystem::create_symlink("/dev/zero", a); },
       "a character device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PowerSupplyDir dir;
    dir.Add("BAT0", {{"capacity", "50"}});
    const std::string type = dir.path() + "/BAT0/type";
    c.make(type);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ReadBattery(dir.path()));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
    EXPECT_EQ(PowerSupplyProblem(dir.path()), type + ": " + c.kind + ", not an attribute file");
  }
  PowerSupplyDir dir;
  dir.Add("BAT0", {{"type", "Battery"}, {"capacity", "50"}});
  EXPECT_EQ(PowerSupplyProblem(dir.path()), "");
  EXPECT_EQ(PowerSupplyProblem(dir.path() + "/BAT0/capacity"), dir.path() + "/BAT0/capacity: no regular file, not a directory");
  EXPECT_EQ(PowerSupplyProblem("/nonexistent/power_supply"), "");
}

// RUNDOWN.CSV is written through a link to a regular file; a FIFO, a device or a link
// to nothing is refused by name.
TEST(BatteryLogTest, TheLogIsARegularFileOrIsRefused) {
  namespace fs = std::filesystem;
  PowerSupplyDir dir;
  const std::string log = dir.path() + "/RUNDOWN.CSV";
  const BatteryState battery{50, "charging"};
  const struct {
    const char* what;
    std::function<void()> make;
    const char* reason;  // nullptr: written
  } cases[] = {
      {"a FIFO", [&] { mkfifo(log.c_str(), 0600); }, "a FIFO, not a regular file"},
      {"a link to a device", [&] { fs::create_symlink("/dev/null", log); }, "a character device, not a regular file"},
      {"a link to nothing", [&] { fs::create_symlink(dir.path() + "/gone", log); },
       "a link to nothing; no file is made where it points"},
      {"a link to a file", [&] {
         std::ofstream(dir.path() + "/target") << "";
         fs::create_symlink(dir.path() + "/target", log);
       }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(log);
    c.make();
    std::string error;
    const bool written = AppendBatteryLine(log, "00:00:00.00", battery, &error);
    EXPECT_EQ(written, c.reason == nullptr);
    if (c.reason) {
      EXPECT_EQ(error, log + ": " + c.reason);
      EXPECT_FALSE(fs::exists(dir.path() + "/gone"));
    } else {
      EXPECT_TRUE(fs::is_symlink(log));
      std::ifstream in(dir.path() + "/target");
      std::string line;
      std::getline(in, line);
      EXPECT_EQ(line, "00:00:00.00,50,charging");
    }
  }
}

}  // namespace
}  // namespace vt::rundown
