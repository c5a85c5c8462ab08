#pragma once
#include <optional>
#include <string>

namespace vt::rundown {

// The laptop's battery as Linux reports it under /sys/class/power_supply.
struct BatteryState {
  int percent = 0;     // charge, 0..100
  std::string status;  // "charging", "discharging", "full", "not charging", "unknown"
};

constexpr char kPowerSupplyDirectory[] = "/sys/class/power_supply";

// The first battery (by name) of a power-supply directory: a supply whose type is
// "Battery" and that powers the system (not a device's own battery). Its charge comes
// from `capacity`, else from energy_now/energy_full or charge_now/charge_full.
std::optional<BatteryState> ReadBattery(const std::string& directory);

// Appends "hh:mm:ss.hh,percent,status" and a line feed to the file and commits it.
bool AppendBatteryLine(const std::string& path, const std::string& elapsed, const BatteryState& battery);

}  // namespace vt::rundown
