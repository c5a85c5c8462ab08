#pragma once
#include <optional>
#include <string>

namespace vt::rundown {

// The laptop's battery as Linux reports it under /sys/class/power_supply.
struct BatteryState {
  std::optional<int> percent;  // charge, 0..100; none when what the battery reports is absurd
  std::string status;          // "charging", "discharging", "full", "not charging", "unknown"
};

constexpr char kPowerSupplyDirectory[] = "/sys/class/power_supply";

// The first battery (by name) of a power-supply directory: a supply whose type is
// "Battery" and that powers the system (not a device's own battery). Its charge comes
// from `capacity` (0..100), else from energy_now/energy_full or charge_now/charge_full
// (a little over full counts as full; far over, negative, or a text that is no number
// is no charge: "unknown"). Each
// attribute is read as sysfs gives it: a regular file, opened without blocking, one
// short line.
std::optional<BatteryState> ReadBattery(const std::string& directory);

// The first attribute of the directory's supplies that is no regular file (a FIFO would
// block the reader, a device never ends), or a directory that is none: its path and
// what it is; "" when there is none. Checked before the measurement starts.
std::string PowerSupplyProblem(const std::string& directory);

// Appends "hh:mm:ss.hh,percent,status" (percent "unknown" when there is none) and a
// line feed to the file, a regular one (a link to a regular file is written through),
// and commits it; false with *error (the path and why) when it cannot be.
bool AppendBatteryLine(const std::string& path, const std::string& elapsed, const BatteryState& battery,
                       std::string* error);
// Appends the heading "elapsed,percent,status" that starts the rows of a measurement
// (the file keeps those of earlier ones); as AppendBatteryLine.
bool AppendBatteryHeading(const std::string& path, std::string* error);

}  // namespace vt::rundown
