/*
 * Hands out the lowest free DOS handle for a host descriptor and takes it back; a negative fd
 * marks a free slot.
 */
#include "platform/dos/dos_file_handles.h"

#include <unistd.h>

namespace vt {

std::optional<uint16_t> DosFileHandles::Add(int fd, char drive) {
  for (uint16_t h = kFirstFile; h < kHandles; ++h) {
    if (files_[h].fd >= 0) continue;
    files_[h] = File{fd, drive, false, false};
    return h;
  }
  return std::nullopt;
}

DosFileHandles::File DosFileHandles::Remove(uint16_t handle) {
  File* f = Find(handle);
  if (!f) return File{};
  // Copied before the slot is reset, because closing the descriptor is left to the caller.
  const File removed = *f;
  *f = File{};
  return removed;
}

void DosFileHandles::CloseAll() {
  for (uint16_t h = kFirstFile; h < kHandles; ++h)
    if (files_[h].fd >= 0) ::close(Remove(h).fd);
}

}  // namespace vt
