#include "platform/devices/hard_disk.h"

#include <algorithm>

#include "platform/runtime/result_note.h"
#include "platform/time/machine_clock.h"
#include "platform/time/machine_wait.h"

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

uint8_t HardDisk::Seek(const SeekClock& clock, uint16_t cylinder, uint16_t head) {
  if (cylinder >= cylinders_ || head >= geometry_.heads) return kSeekFailed;
  if (backing_) {
    const uint64_t first = uint64_t(cylinder) * geometry_.heads * geometry_.sectors;
    // The host's error is no seek error of the disk, which the program may retry for
    // ever: the controller failed.
    if (!backing_->Read(first, 1, sector_)) {
      rt::NoteHostError(backing_->error());
      return kControllerFailed;
    }
  } else {
    Spend(clock, model_.Nanoseconds(uint16_t(cylinder > cylinder_ ? cylinder - cylinder_ : cylinder_ - cylinder)));
  }
  cylinder_ = cylinder;
  return kOk;
}

void HardDisk::Spend(const SeekClock& clock, uint64_t ns) {
  if (ns == 0) return;
  if (clock.is_virtual) {
    // Counted in PIT clocks with the remainder carried, so a run of seeks moves the
    // clock by exactly its total time.
    const uint64_t scaled = ns * MachineClock::kPitHz + ns_remainder_;
    ns_remainder_ = scaled % 1000000000u;
    clock.advance(scaled / 1000000000u);
    return;
  }
  // The seeks of a pass keep to absolute deadlines, each one the last one's plus its
  // time, so a late wake-up or a preemption shortens the next wait instead of adding to
  // the pass. Only after a pause outside the seeks (the pass is over) does the chain
  // start again from now, as it does after a wait that a cancel ended.
  const int64_t now = MachineClock::HostMonotonicNs();
  deadline_ns_ = (now - returned_ns_ > kPauseNs ? now : deadline_ns_) + int64_t(ns);
  returned_ns_ = machine_wait::SleepUntil(deadline_ns_) ? MachineClock::HostMonotonicNs() : 0;
}

}  // namespace vt
