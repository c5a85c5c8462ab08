#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/profile/machine_profile.h"

namespace vt {

// DOS drive letters and the host directories behind them.
class DriveMap {
 public:
  // Drives of the profile; a drive without a directory gets one under `scratch_root`.
  DriveMap(const std::vector<DriveSpec>& drives, const std::string& scratch_root);

  bool Exists(char letter) const;
  // Where the machine's owner keeps the drives' scratch directories and volumes (empty
  // in an attached program).
  const std::string& scratch_root() const { return scratch_root_; }
  // Host directory of a drive, or nullopt when the letter names no drive.
  std::optional<std::string> Directory(char letter) const;
  // Current drive (0 = A:).
  uint8_t current() const { return current_; }
  void set_current(uint8_t drive) { current_ = drive; }

  // Host path of a DOS file name ("X:\NAME.EXT", "NAME.EXT" on the current drive).
  // Only plain names in the drive's root directory are accepted: no "..", no further
  // separators, no host path. nullopt and *dos_error (DOS error code) otherwise.
  std::optional<std::string> HostPath(const std::string& dos_name, uint16_t* dos_error) const;

  // A cap on the free space DOS reports for a drive (a small disk on a large host).
  void SetFreeSpaceLimit(char letter, uint64_t bytes);
  std::optional<uint64_t> FreeSpaceLimit(char letter) const;

 private:
  static int Index(char letter);
  std::array<std::string, 26> dirs_;
  std::string scratch_root_;
  std::array<std::optional<uint64_t>, 26> free_limits_;
  uint8_t current_ = 2;
};

}  // namespace vt
