#include "rundown/battery_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/runtime/regular_file.h"

namespace vt::rundown {
namespace {

namespace fs = std::filesystem;

// A sysfs attribute is one short line; more is not an attribute.
constexpr size_t kMaxAttribute = 64;

// The first line of a small attribute file, without surrounding blanks: one read of at
// most kMaxAttribute bytes from a regular file opened without blocking.
std::optional<std::string> ReadAttribute(const fs::path& file) {
  std::string error;
  const int fd = rt::OpenRegularFile(file.string(), O_RDONLY, &error);
  if (fd < 0) return std::nullopt;
  char buffer[kMaxAttribute];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
  }
  ::close(fd);
  if (n < 0) return std::nullopt;
  std::string line(buffer, size_t(n));
  line.resize(std::min(line.size(), line.find('\n')));
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

std::optional<long long> ReadNumber(const fs::path& file) {
  const auto text = ReadAttribute(file);
  if (!text) return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// What a supply says of its charge: nothing (no attribute to read it from), or a
// percentage, which is none when the figures are absurd.
struct Charge {
  bool reported = false;
  std::optional<int> percent;
};

// now of full, in whole percent: up to a tenth over full counts as full (a battery
// often charges a little past its last full figure); beyond, or negative, is absurd.
std::optional<int> PercentOf(long long now, long long full) {
  if (full <= 0 || now < 0) return std::nullopt;
  if (now <= full) return int((unsigned __int128)(now) * 100 / (unsigned long long)(full));
  if (now - full <= full / 10) return 100;
  return std::nullopt;
}

// An attribute that is there reports, even when what it says is no number.
bool Present(const fs::path& file) { return ReadAttribute(file).has_value(); }

Charge ChargeOf(const fs::path& supply) {
  if (Present(supply / "capacity")) {
    const auto capacity = ReadNumber(supply / "capacity");
    if (!capacity || *capacity < 0 || *capacity > 100) return {true, std::nullopt};
    return {true, int(*capacity)};
  }
  for (const char* kind : {"energy", "charge"}) {
    const fs::path now_file = supply / (std::string(kind) + "_now"), full_file = supply / (std::string(kind) + "_full");
    if (!Present(now_file) || !Present(full_file)) continue;
    const auto now = ReadNumber(now_file), full = ReadNumber(full_file);
    return {true, now && full ? PercentOf(*now, *full) : std::nullopt};
  }
  return {};
}

// The status in lower case, letters and blanks only.
std::string StatusOf(const fs::path& supply) {
  std::string status;
  for (char c : ReadAttribute(supply / "status").value_or("Unknown"))
    if (std::isalpha(uint8_t(c)) || c == ' ') status += char(std::tolower(uint8_t(c)));
  return status.empty() ? "unknown" : status;
}

std::vector<fs::path> Supplies(const std::string& directory) {
  std::error_code ec;
  std::vector<fs::path> supplies;
  for (const auto& entry : fs::directory_iterator(directory, ec)) supplies.push_back(entry.path());
  std::sort(supplies.begin(), supplies.end());
  return supplies;
}

}  // namespace

std::optional<BatteryState> ReadBattery(const std::string& directory) {
  for (const auto& supply : Supplies(directory)) {
    if (ReadAttribute(supply / "type").value_or("") != "Battery") continue;
    if (ReadAttribute(supply / "scope").value_or("System") == "Device") continue;
    const Charge charge = ChargeOf(supply);
    if (!charge.reported) continue;
    return BatteryState{charge.percent, StatusOf(supply)};
  }
  return std::nullopt;
}

std::string PowerSupplyProblem(const std::string& directory) {
  struct stat st{};
  if (::stat(directory.c_str(), &st) != 0) return "";  // no power supplies: no battery
  if (!S_ISDIR(st.st_mode)) return directory + ": " + rt::FileKindOf(st.st_mode) + ", not a directory";
  for (const auto& supply : Supplies(directory)) {
    for (const char* name : {"type", "scope", "status", "capacity", "energy_now", "energy_full", "charge_now",
                             "charge_full"}) {
      const fs::path attribute = supply / name;
      if (::stat(attribute.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return attribute.string() + ": " + rt::FileKindOf(st.st_mode) + ", not an attribute file";
    }
  }
  return "";
}

namespace {

bool AppendLine(const std::string& path, const std::string& line, std::string* error) {
  const int fd = rt::OpenRegularFile(path, O_WRONLY | O_CREAT | O_APPEND, error);
  if (fd < 0) return false;
  const ssize_t written = ::write(fd, line.data(), line.size());
  const int write_errno = errno;
  bool ok = written == ssize_t(line.size());
  if (!ok) *error = path + ": " + (written < 0 ? std::strerror(write_errno) : "the disk is full");
  if (ok && ::fdatasync(fd) != 0) {
    *error = path + ": " + std::strerror(errno);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    *error = path + ": " + std::strerror(errno);
    ok = false;
  }
  return ok;
}

}  // namespace

bool AppendBatteryLine(const std::string& path, const std::string& elapsed, const BatteryState& battery,
                       std::string* error) {
  const std::string percent = battery.percent ? std::to_string(*battery.percent) : "unknown";
  return AppendLine(path, elapsed + "," + percent + "," + battery.status + "\n", error);
}

bool AppendBatteryHeading(const std::string& path, std::string* error) {
  return AppendLine(path, "elapsed,percent,status\n", error);
}

}  // namespace vt::rundown
