#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace vt {

// The process's DOS file handles: 0..4 are the standard devices, 5..19 open files,
// each a host descriptor with the drive it lies on.
class DosFileHandles {
 public:
  static constexpr uint16_t kFirstFile = 5;
  static constexpr uint16_t kHandles = 20;

  struct File {
    int fd = -1;
    char drive = 0;      // letter
    bool written = false;  // since the last commit
    bool created = false;  // by this handle (3Ch): its name is new in the directory
  };

  // A free handle for fd, or nullopt when every handle is in use.
  std::optional<uint16_t> Add(int fd, char drive);
  // The open file of a handle, or nullptr.
  File* Find(uint16_t handle) {
    if (handle < kFirstFile || handle >= kHandles || files_[handle].fd < 0) return nullptr;
    return &files_[handle];
  }
  // Forgets a handle; returns its file (fd -1 when it was not open).
  File Remove(uint16_t handle);
  // Closes every open file (a new machine starts with none).
  void CloseAll();

 private:
  std::array<File, kHandles> files_{};
};

}  // namespace vt
