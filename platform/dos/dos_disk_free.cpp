// DOS function 36h: free disk space, in DOS's 16-bit terms.
#include <sys/statvfs.h>

#include <algorithm>

#include "platform/dos/critical_error.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_kernel.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/drive_volumes.h"
#include "platform/machine.h"

namespace vt {
namespace {

constexpr uint16_t kBytesPerSector = 512;
constexpr uint16_t kMaxSectorsPerCluster = 64;
constexpr uint64_t kMaxClusters = 0xFFFF;

void Invalid(Regs& r) { r.ax = 0xFFFF; }

// DL: 0 the current drive, 1 A:, 2 B:, ... AX sectors per cluster, BX free clusters,
// CX bytes per sector, DX total clusters; AX = FFFFh for an invalid drive. The cluster
// is the smallest that counts the whole disk in 16 bits (at most 32 KiB); larger disks
// report 65535 clusters. A drive with a `volume` counts the volume's sectors.
void DiskFree(Machine& m, Regs& r) {
  const uint8_t index = r.dl() == 0 ? m.drives().current() : uint8_t(r.dl() - 1);
  if (index >= 26) return Invalid(r);
  const char letter = char('A' + index);
  const auto dir = m.drives().Directory(letter);
  if (!dir || !critical_error::DriveReady(m, letter)) return Invalid(r);
  struct statvfs fs{};
  if (::statvfs(dir->c_str(), &fs) != 0) return Invalid(r);
  uint64_t free_bytes = uint64_t(fs.f_bavail) * fs.f_frsize;
  uint64_t total_bytes = std::max<uint64_t>(uint64_t(fs.f_blocks) * fs.f_frsize, free_bytes);
  // A drive with a volume of its own is as large as that volume.
  if (const auto sectors = drive_volumes::OwnVolumeSectors(m, index)) {
    total_bytes = *sectors * kBytesPerSector;
    free_bytes = std::min(free_bytes, total_bytes);
  }
  if (const auto limit = m.drives().FreeSpaceLimit(letter)) free_bytes = std::min(free_bytes, *limit);
  uint16_t sectors_per_cluster = 1;
  while (sectors_per_cluster < kMaxSectorsPerCluster &&
         total_bytes / (uint64_t(kBytesPerSector) * sectors_per_cluster) > kMaxClusters)
    sectors_per_cluster = uint16_t(sectors_per_cluster * 2);
  const uint64_t cluster = uint64_t(kBytesPerSector) * sectors_per_cluster;
  r.ax = sectors_per_cluster;
  r.bx = uint16_t(std::min(free_bytes / cluster, kMaxClusters));
  r.cx = kBytesPerSector;
  r.dx = uint16_t(std::min(total_bytes / cluster, kMaxClusters));
}

}  // namespace

void InstallDosDiskFree(DosKernel& dos) { dos.Register(0x36, DiskFree); }

}  // namespace vt
