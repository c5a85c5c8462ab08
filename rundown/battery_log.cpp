#include "rundown/battery_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vt::rundown {
namespace {

// The first line of a small attribute file, without surrounding blanks.
std::optional<std::string> ReadAttribute(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  line.resize(std::min<size_t>(line.size(), 64));
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

std::optional<long long> ReadNumber(const std::filesystem::path& file) {
  const auto text = ReadAttribute(file);
  if (!text) return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

std::optional<int> ChargePercent(const std::filesystem::path& supply) {
  if (const auto capacity = ReadNumber(supply / "capacity")) return int(std::clamp<long long>(*capacity, 0, 100));
  for (const char* kind : {"energy", "charge"}) {
    const auto now = ReadNumber(supply / (std::string(kind) + "_now"));
    const auto full = ReadNumber(supply / (std::string(kind) + "_full"));
    if (now && full && *full > 0 && *now >= 0) return int(std::min<long long>(*now * 100 / *full, 100));
  }
  return std::nullopt;
}

// The status in lower case, letters and blanks only.
std::string StatusOf(const std::filesystem::path& supply) {
  std::string status;
  for (char c : ReadAttribute(supply / "status").value_or("Unknown"))
    if (std::isalpha(uint8_t(c)) || c == ' ') status += char(std::tolower(uint8_t(c)));
  return status.empty() ? "unknown" : status;
}

}  // namespace

std::optional<BatteryState> ReadBattery(const std::string& directory) {
  std::error_code ec;
  std::vector<std::filesystem::path> supplies;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) supplies.push_back(entry.path());
  std::sort(supplies.begin(), supplies.end());
  for (const auto& supply : supplies) {
    if (ReadAttribute(supply / "type").value_or("") != "Battery") continue;
    if (ReadAttribute(supply / "scope").value_or("System") == "Device") continue;
    const auto percent = ChargePercent(supply);
    if (!percent) continue;
    return BatteryState{*percent, StatusOf(supply)};
  }
  return std::nullopt;
}

bool AppendBatteryLine(const std::string& path, const std::string& elapsed, const BatteryState& battery) {
  const std::string line = elapsed + "," + std::to_string(battery.percent) + "," + battery.status + "\n";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
  ok = ::fdatasync(fd) == 0 && ok;
  return ::close(fd) == 0 && ok;
}

}  // namespace vt::rundown
