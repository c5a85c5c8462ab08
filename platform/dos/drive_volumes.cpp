/*
 * Keeps one open direct reader per drive number and hands it out for sector reads. Volume does the
 * work: it returns the cached reader, else takes the path from the profile, else falls back to a
 * scratch file that only the machine's owner may create, and then opens it. Sectors and
 * OwnVolumeSectors go through Volume, so a size query can open a volume too. CheckVolumes opens
 * readers merely to test them and leaves the table alone.
 */
#include "platform/dos/drive_volumes.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/direct_reader.h"
#include "platform/dos/drive_map.h"
#include "platform/machine.h"
#include "platform/runtime/result_note.h"

namespace vt::drive_volumes {
namespace {

std::array<std::unique_ptr<DirectReader>, 26> g_volumes;  // this process's

const DriveSpec* DriveEntryOf(Machine& m, uint8_t drive) {
  for (const auto& d : m.profile().drives)
    if (uint8_t(std::toupper(uint8_t(d.letter)) - 'A') == drive) return &d;
  return nullptr;
}

std::string ScratchPath(Machine& m, uint8_t drive) {
  const std::string& root = m.drives().scratch_root();
  return root.empty() ? "" : root + "/" + char('A' + drive) + ".vol";
}

// Writes the scratch volume: every sector numbered in its first four bytes, the rest a
// pattern, all of it on the disk and none of it left in the page cache.
bool MakeScratch(const std::string& path) {
  // Built under a temporary name and renamed when complete, so the final path never shows a
  // half-written volume.
  const std::string part = path + ".part";
  const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  constexpr uint32_t kChunkSectors = 2048;
  std::vector<uint8_t> chunk(kChunkSectors * DirectReader::kSectorBytes);
  bool ok = true;
  // Runs 16 times, 32768 / 2048; the sector count must stay a multiple of the chunk, since each
  // pass writes a whole chunk.
  for (uint32_t first = 0; ok && first < kScratchSectors; first += kChunkSectors) {
    for (uint32_t i = 0; i < kChunkSectors; ++i) {
      uint8_t* sector = chunk.data() + i * DirectReader::kSectorBytes;
      const uint32_t number = first + i;
      for (uint32_t b = 4; b < DirectReader::kSectorBytes; ++b) sector[b] = uint8_t(number * 7 + b);
      std::memcpy(sector, &number, sizeof number);
    }
    ok = ::write(fd, chunk.data(), chunk.size()) == ssize_t(chunk.size());
  }
  // The sync must come before the cache is dropped: POSIX_FADV_DONTNEED leaves dirty pages in the
  // cache.
  ok = ok && ::fdatasync(fd) == 0;
  if (ok) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
  ok = ok && ::rename(part.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(part.c_str());
  return ok;
}

}  // namespace

std::string CheckVolumes(const MachineProfile& profile) {
  for (const DriveSpec& d : profile.drives) {
    if (d.volume.empty()) continue;
    std::string error;
    if (!DirectReader::Open(d.volume, &error)) return std::string("drive ") + d.letter + ": volume " + error;
  }
  return "";
}

void Reset() {
  for (auto& v : g_volumes) v.reset();
}

DirectReader* Volume(Machine& m, uint8_t drive) {
  if (drive >= g_volumes.size()) return nullptr;
  if (g_volumes[drive]) return g_volumes[drive].get();
  const DriveSpec* entry = DriveEntryOf(m, drive);
  if (!entry) return nullptr;
  std::string path = entry->volume;
  if (path.empty()) {
    path = ScratchPath(m, drive);
    // A readable scratch file is reused as it stands. A process that is not the owner gets nullptr
    // until the file exists; nothing is cached then, so a later call tries again.
    if (path.empty() || (::access(path.c_str(), R_OK) != 0 && (!m.owner() || !MakeScratch(path)))) return nullptr;
  }
  std::string error;
  g_volumes[drive] = DirectReader::Open(path, &error);
  if (!g_volumes[drive]) rt::NoteHostError(std::string("drive ") + char('A' + drive) + ": volume " + error);
  return g_volumes[drive].get();
}

std::optional<uint64_t> Sectors(Machine& m, uint8_t drive) {
  DirectReader* volume = Volume(m, drive);
  return volume ? std::optional<uint64_t>(volume->sectors()) : std::nullopt;
}

std::optional<uint64_t> OwnVolumeSectors(Machine& m, uint8_t drive) {
  // Leaves before Sectors when the profile names no volume, so this query never creates a scratch
  // file.
  const DriveSpec* entry = drive < g_volumes.size() ? DriveEntryOf(m, drive) : nullptr;
  if (!entry || entry->volume.empty()) return std::nullopt;
  return Sectors(m, drive);
}

}  // namespace vt::drive_volumes
