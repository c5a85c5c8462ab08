/*
 * Maps DOS drive letters to host directories and turns DOS file names into host paths. The
 * constructor fills the directory table, where an empty entry means the letter has no drive;
 * Exists and HostPath both depend on Directory for that answer.
 */
#include "platform/dos/drive_map.h"

#include <cctype>
#include <filesystem>

namespace vt {

DriveMap::DriveMap(const std::vector<DriveSpec>& drives, const std::string& scratch_root)
    : scratch_root_(scratch_root) {
  bool have_current = false;
  for (const auto& d : drives) {
    const int index = std::toupper(uint8_t(d.letter)) - 'A';
    if (index < 0 || index >= 26) continue;
    dirs_[index] = d.host_dir.empty() ? scratch_root + "/" + char('A' + index) : d.host_dir;
    // The first listed drive from C: upwards becomes current: A, D, C selects D. With none,
    // current_ keeps its default of 2.
    if (!have_current && index >= 2) {
      current_ = uint8_t(index);
      have_current = true;
    }
  }
}

bool DriveMap::Exists(char letter) const { return Directory(letter).has_value(); }

int DriveMap::Index(char letter) {
  const int index = std::toupper(uint8_t(letter)) - 'A';
  return index >= 0 && index < 26 ? index : -1;
}

std::optional<std::string> DriveMap::Directory(char letter) const {
  const int index = Index(letter);
  if (index < 0 || dirs_[index].empty()) return std::nullopt;
  return dirs_[index];
}

void DriveMap::SetFreeSpaceLimit(char letter, uint64_t bytes) {
  if (const int index = Index(letter); index >= 0) free_limits_[index] = bytes;
}

std::optional<uint64_t> DriveMap::FreeSpaceLimit(char letter) const {
  const int index = Index(letter);
  return index < 0 ? std::nullopt : free_limits_[index];
}

std::optional<std::string> DriveMap::HostPath(const std::string& dos_name, uint16_t* dos_error) const {
  constexpr uint16_t kFileNotFound = 2, kPathNotFound = 3, kInvalidDrive = 15;
  std::string rest = dos_name;
  char letter = char('A' + current_);
  if (rest.size() >= 2 && rest[1] == ':') {
    letter = rest[0];
    rest = rest.substr(2);
  }
  auto dir = Directory(letter);
  if (!dir) {
    *dos_error = kInvalidDrive;
    return std::nullopt;
  }
  if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest = rest.substr(1);
  // An 8.3 name: base of 1..8 characters, optional extension of up to 3.
  const auto dot = rest.find('.');
  // The split is at the first dot, so in "A.B.C" the second dot falls into the extension and is
  // refused as a character; ".." fails on its empty base.
  const std::string base = rest.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : rest.substr(dot + 1);
  auto valid_char = [](char c) {
    return std::isalnum(uint8_t(c)) || std::string("_-$~!#%&@^()'{}").find(c) != std::string::npos;
  };
  bool ok = !base.empty() && base.size() <= 8 && ext.size() <= 3;
  for (char c : base) ok &= valid_char(c);
  for (char c : ext) ok &= valid_char(c);
  // Only one leading separator was removed, so "C:\SUB\A.TXT" still has one in its base and gives
  // error 3; a bad name without separators gives 2.
  if (!ok) {
    *dos_error = rest.find_first_of("\\/") != std::string::npos ? kPathNotFound : kFileNotFound;
    return std::nullopt;
  }
  // Upper-casing makes "readme.txt" and "README.TXT" the same host file, even where the host
  // distinguishes case.
  std::string name;
  for (char c : rest) name += char(std::toupper(uint8_t(c)));
  return *dir + "/" + name;
}

}  // namespace vt
