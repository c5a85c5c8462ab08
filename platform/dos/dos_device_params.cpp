// INT 21h function 44h, subfunction 0Dh (generic IOCTL for block devices), category
// 08h function 60h: get device parameters. The volume looks like the first partition
// of a fixed disk with 16 heads and 63 sectors per track (63 hidden sectors before it).
#include <cstddef>

#include "platform/dos/dos_absolute_disk.h"
#include "platform/dos/dos_kernel.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/drive_volumes.h"
#include "platform/machine.h"

namespace vt {
namespace {

constexpr uint16_t kInvalidDrive = 0x0F, kNotReady = 0x15;
constexpr uint16_t kGetDeviceParameters = 0x0860;
constexpr uint16_t kHeads = 16, kSectorsPerTrack = 63;

static_assert(offsetof(DeviceParameters, total_sectors) == 15);
static_assert(offsetof(DeviceParameters, hidden_sectors) == 24);
static_assert(offsetof(DeviceParameters, big_total_sectors) == 28);

// BL drive (0 the current one, 1 A:), DS:DX the block; its special-functions byte is
// the caller's and stays.
void GetDeviceParameters(Machine& m, Regs& r) {
  const uint8_t drive = r.bl() == 0 ? m.drives().current() : uint8_t(r.bl() - 1);
  if (drive >= 26 || !m.drives().Exists(char('A' + drive))) return DosKernel::Fail(r, kInvalidDrive);
  const auto sectors = drive_volumes::Sectors(m, drive);
  if (!sectors) return DosKernel::Fail(r, kNotReady);
  const uint32_t total = *sectors > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(*sectors);
  uint8_t per_cluster = 1;
  while (total / per_cluster > 65524 && per_cluster < 128) per_cluster = uint8_t(per_cluster * 2);
  const uint32_t clusters = total / per_cluster;
  const uint32_t cylinders = (total + kHeads * kSectorsPerTrack - 1) / (kHeads * kSectorsPerTrack);

  DeviceParameters& p = m.memory().at<DeviceParameters>(FarPtr{r.dx, r.ds});
  p.device_type = 5;        // fixed disk
  p.device_attributes = 1;  // not removable
  p.cylinders = uint16_t(cylinders > 0xFFFF ? 0xFFFF : cylinders);
  p.media_type = 0;
  p.bytes_per_sector = 512;
  p.sectors_per_cluster = per_cluster;
  p.reserved_sectors = 1;
  p.fats = 2;
  p.root_entries = 512;
  p.total_sectors = uint16_t(total > 0xFFFF ? 0 : total);
  p.media_descriptor = 0xF8;
  p.sectors_per_fat = uint16_t((clusters * 2 + 511) / 512);
  p.sectors_per_track = kSectorsPerTrack;
  p.heads = kHeads;
  p.hidden_sectors = kSectorsPerTrack;
  p.big_total_sectors = total > 0xFFFF ? total : 0;
  DosKernel::Succeed(r);
}

void Ioctl(Machine& m, Regs& r) {
  if (r.al() == 0x0D && r.cx == kGetDeviceParameters) return GetDeviceParameters(m, r);
  DosKernel::Fail(r, DosKernel::kInvalidFunction);
}

}  // namespace

void InstallDosDeviceParameters(DosKernel& dos) { dos.Register(0x44, Ioctl); }

}  // namespace vt
