#include "platform/dos/dos_period_disk.h"

#include <algorithm>

#include "platform/bios/bios_disk.h"
#include "platform/devices/hard_disk.h"
#include "platform/time/period_services.h"

namespace vt {

using period_services::Service;

void DosPeriodDisk::DiskTransfer(Machine& machine, uint32_t lba, uint32_t count, bool writing) {
  // The last sector's move into memory follows the mechanics; the earlier ones overlap
  // the next sectors' passage (or lie in the controller's time).
  period_services::Charge(machine, Service::kDiskCall, 1);
  if (disk_) bios_disk::Transfer(machine, *disk_, lba, count, writing);
}

DosPeriodDisk::Buffer& DosPeriodDisk::BufferFor(Machine& machine, uint32_t sector, bool fresh) {
  auto hit = std::find_if(buffers_.begin(), buffers_.end(), [sector](const Buffer& b) { return b.sector == sector; });
  if (hit != buffers_.end()) {
    std::rotate(hit, hit + 1, buffers_.end());
    return buffers_.back();
  }
  if (buffers_.size() == kBuffers) {
    if (buffers_.front().dirty) DiskTransfer(machine, first_lba_ + buffers_.front().sector, 1, true);
    buffers_.erase(buffers_.begin());
  }
  if (!fresh) DiskTransfer(machine, first_lba_ + sector, 1, false);
  buffers_.push_back(Buffer{sector, false});
  return buffers_.back();
}

void DosPeriodDisk::Read(Machine& machine, uint64_t position, uint32_t bytes) {
  Move(machine, position, bytes, false, 0);
}

void DosPeriodDisk::Write(Machine& machine, uint64_t position, uint32_t bytes, uint64_t file_bytes) {
  Move(machine, position, bytes, true, file_bytes);
}

void DosPeriodDisk::Move(Machine& machine, uint64_t position, uint32_t bytes, bool writing, uint64_t file_bytes) {
  period_services::Charge(machine, Service::kDosTransfer);
  if (bytes == 0) return;
  const uint64_t end = position + bytes;
  period_services::Charge(machine, Service::kDosSectors, (end - 1) / kSectorBytes - position / kSectorBytes + 1);
  uint32_t sector = uint32_t(position / kSectorBytes);
  uint64_t at = position;
  uint64_t buffered = 0;
  while (at < end) {
    const uint64_t sector_start = uint64_t(sector) * kSectorBytes, sector_end = sector_start + kSectorBytes;
    const bool whole = at % kSectorBytes == 0 && end >= sector_end;
    if (!whole) {
      // Part of a sector goes through a buffer; nothing of the file lies in a sector from
      // its end on, so a write there reads nothing first.
      Buffer& buffer = BufferFor(machine, sector, writing && sector_start >= file_bytes);
      if (writing) buffer.dirty = true;
      const uint64_t upto = std::min(end, sector_end);
      buffered += upto - at;
      at = upto;
      ++sector;
      continue;
    }
    // A run of whole sectors straight between the disk and the caller's memory; the
    // buffers of sectors written whole are out of date: DOS drops them.
    const uint32_t count = uint32_t((end - at) / kSectorBytes);
    if (writing)
      std::erase_if(buffers_, [&](const Buffer& b) { return b.sector >= sector && b.sector < sector + count; });
    DiskTransfer(machine, first_lba_ + sector, count, writing);
    sector += count;
    at += uint64_t(count) * kSectorBytes;
  }
  period_services::Charge(machine, Service::kDosBufferCopy, buffered);
}

void DosPeriodDisk::Flush(Machine& machine) {
  for (Buffer& b : buffers_)
    if (b.dirty) {
      DiskTransfer(machine, first_lba_ + b.sector, 1, true);
      b.dirty = false;
    }
}

void DosPeriodDisk::Open(Machine& machine) {
  period_services::Charge(machine, Service::kDosOpen);
  if (!disk_) return;
  // The heads are wherever the last program left them: the way to the directory takes
  // the average seek (the model's time at a third of the stroke), so what follows does
  // not depend on what ran before. The root directory follows the boot sector and the
  // FATs.
  machine.ChargeNanoseconds(disk_->SeekNanoseconds(uint16_t(disk_->cylinders() / 3)));
  disk_->Park();
  DiskTransfer(machine, disk_->sectors() + 1u + 16u, 1, false);
}

}  // namespace vt
