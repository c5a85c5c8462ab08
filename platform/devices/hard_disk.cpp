#include "platform/devices/hard_disk.h"

#include <time.h>

#include <algorithm>
#include <cerrno>

#include "platform/machine.h"

namespace vt {

std::unique_ptr<HardDisk> HardDisk::Make(const DiskSpec& geometry, std::string* error) {
  std::unique_ptr<DirectReader> backing;
  uint16_t cylinders = geometry.cylinders;
  if (!geometry.backing.empty()) {
    backing = DirectReader::Open(geometry.backing, error);
    if (!backing) return nullptr;
    const uint64_t per_cylinder = uint64_t(geometry.heads) * geometry.sectors;
    const uint64_t held = backing->sectors() / per_cylinder;
    if (held == 0) {
      *error = geometry.backing + ": smaller than one cylinder of the disk's geometry";
      return nullptr;
    }
    cylinders = uint16_t(std::min<uint64_t>(cylinders, held));
  }
  return std::unique_ptr<HardDisk>(new HardDisk(geometry, cylinders, std::move(backing)));
}

HardDisk::HardDisk(const DiskSpec& geometry, uint16_t cylinders, std::unique_ptr<DirectReader> backing)
    : geometry_(geometry),
      cylinders_(cylinders),
      model_(cylinders, geometry.track_to_track_us, geometry.average_us, geometry.full_stroke_us),
      backing_(std::move(backing)) {}

uint8_t HardDisk::Seek(Machine& machine, uint16_t cylinder, uint16_t head) {
  if (cylinder >= cylinders_ || head >= geometry_.heads) return kSeekFailed;
  if (backing_) {
    const uint64_t first = uint64_t(cylinder) * geometry_.heads * geometry_.sectors;
    if (!backing_->Read(first, 1, sector_)) return kSeekFailed;
  } else {
    Spend(machine, model_.Nanoseconds(uint16_t(cylinder > cylinder_ ? cylinder - cylinder_ : cylinder_ - cylinder)));
  }
  cylinder_ = cylinder;
  return kOk;
}

void HardDisk::Spend(Machine& machine, uint64_t ns) {
  if (ns == 0) return;
  if (machine.clock().IsVirtual()) {
    // Counted in PIT clocks with the remainder carried, so a run of seeks moves the
    // clock by exactly its total time.
    const uint64_t scaled = ns * MachineClock::kPitHz + ns_remainder_;
    ns_remainder_ = scaled % 1000000000u;
    machine.AdvanceClock(scaled / 1000000000u);
    return;
  }
  // Seeks in a row follow each other's deadlines, so a late wake-up shortens the next
  // wait; after a pause the chain starts again from now.
  constexpr int64_t kLateNs = 1000000;
  const int64_t now = MachineClock::HostMonotonicNs();
  deadline_ns_ = (now > deadline_ns_ + kLateNs ? now : deadline_ns_) + int64_t(ns);
  const timespec until{time_t(deadline_ns_ / 1000000000), long(deadline_ns_ % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace vt
