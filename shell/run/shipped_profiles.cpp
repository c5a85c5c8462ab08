#include "shell/run/shipped_profiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "platform/runtime/regular_file.h"
#include "shell/report/text_columns.h"

namespace vt {
namespace fs = std::filesystem;

namespace {

// A name as `--machine` takes it: letters, digits, '-' and '_'.
bool PlainName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(uint8_t(c)) || c == '-' || c == '_';
  });
}

// "xt8088: an IBM PC/XT-class machine of 1983. An 8088 ..." -> "an IBM PC/XT-class machine of 1983".
std::string Description(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  std::string line, comment;
  while (std::getline(in, line) && line.rfind('#', 0) == 0) {
    const size_t start = line.find_first_not_of("# ");
    if (start == std::string::npos) continue;
    if (!comment.empty()) comment += ' ';
    comment.append(line, start);
  }
  if (comment.rfind(name + ":", 0) == 0) comment = comment.substr(name.size() + 1);
  comment.erase(0, comment.find_first_not_of(' '));
  const size_t end = comment.find(". ");
  return end == std::string::npos ? comment : comment.substr(0, end);
}

std::string DisplayText(DisplayAdapter d) {
  switch (d) {
    case DisplayAdapter::kVga: return "VGA";
    case DisplayAdapter::kEga: return "EGA";
    case DisplayAdapter::kMonochrome: return "MDA";
    case DisplayAdapter::kCga: return "CGA";
    case DisplayAdapter::kHercules: return "Hercules";
    case DisplayAdapter::kHerculesPlus: return "Hercules Plus";
    case DisplayAdapter::kInColor: return "InColor";
    case DisplayAdapter::kNone: break;
  }
  return "-";
}

}  // namespace

std::vector<ShippedProfile> ShippedProfiles(const std::string& directory) {
  std::vector<ShippedProfile> list;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(directory, ec)) {
    const fs::path& path = entry.path();
    if (path.extension() != ".toml" || !entry.is_regular_file(ec) || !PlainName(path.stem().string())) continue;
    ShippedProfile p;
    p.name = path.stem().string();
    p.path = path.string();
    std::string text;
    if (rt::ReadRegularFile(path.string(), kMaxProfileBytes, &text, &p.error)) {
      p.description = Description(text, p.name);
      p.profile = ParseMachineProfile(text, &p.error);
    }
    list.push_back(std::move(p));
  }
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return list;
}

std::optional<std::string> ProfilePath(const std::string& asked, const std::string& directory, std::string* error) {
  // Anything that exists (or cannot be looked at) is a path: the loader says what is
  // wrong with it. A missing path names the shipped profiles.
  std::error_code ec;
  if (fs::exists(fs::symlink_status(asked, ec)) || (ec && ec != std::errc::no_such_file_or_directory)) return asked;
  const bool plain = PlainName(asked);
  const auto shipped = ShippedProfiles(directory);
  for (const auto& p : shipped)
    if (plain && p.name == asked) return p.path;
  std::string names;
  for (const auto& p : shipped) names += (names.empty() ? "" : ", ") + p.name;
  *error = "--machine " + asked + (plain ? ": no such file and no machine profile of that name" : ": no such file") +
           " (profiles: " + (names.empty() ? "none in " + directory : names) + ")";
  return std::nullopt;
}

std::string ProfilesTable(const std::vector<ShippedProfile>& profiles, const ShellTexts& texts) {
  const std::vector<std::string> heads{texts.Get(text::kProfile),         texts.Get(text::kProcessor),
                                       texts.Get(text::kClock),
                                       texts.Get(text::kCoprocessor),     texts.Get(text::kExtendedMemory),
                                       texts.Get(text::kXms),             texts.Get(text::kRamDisk),
                                       texts.Get(text::kDisplayAdapter),  texts.Get(text::kDos),
                                       texts.Get(text::kDescription)};
  std::vector<std::vector<std::string>> rows{heads};
  const std::string kb = std::string(1, ' ').append(texts.Get(text::kKb));
  for (const auto& s : profiles) {
    if (!s.profile) {
      rows.push_back({s.name, s.error});
      continue;
    }
    const MachineProfile& p = *s.profile;
    char dos[8];
    std::snprintf(dos, sizeof dos, "%u.%02u", unsigned(p.dos_major), unsigned(p.dos_minor));
    char mhz[16];
    std::snprintf(mhz, sizeof mhz, "%g", p.PeriodHz() / 1e6);
    const std::string clock = p.period_clock    ? texts.Say(text::kPeriodClockAt, mhz)
                              : p.virtual_clock ? texts.Get(text::kVirtualClock)
                                                : texts.Get(text::kRealClock);
    rows.push_back({s.name, p.processor, clock, texts.Get(p.fpu ? text::kYes : text::kNo),
                    std::to_string(p.extended_kb) + kb, texts.Get(p.xms ? text::kYes : text::kNo),
                    p.ramdisk_kb ? std::to_string(p.ramdisk_kb) + kb : texts.Get(text::kNo),
                    DisplayText(p.display), dos, s.description});
  }
  std::vector<size_t> widths(heads.size(), 0);
  for (const auto& row : rows)
    for (size_t c = 0; c + 1 < row.size(); ++c) widths[c] = std::max(widths[c], TextWidth(row[c]));
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) line += (c ? "  " : "") + (c + 1 < row.size() ? Column(row[c], widths[c]) : row[c]);
    out += line + "\n";
  }
  return out;
}

}  // namespace vt
