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

DiskSpec HardDisk::WithClassDefaults(DiskSpec geometry, ProcessorModel::Kind processor) {
  // Controller time per sector: the Xebec's firmware and its DMA of the sector (512
  // bytes at about a microsecond each) between 1 and 2 sector times of a 3600 rpm,
  // 17-sector track (980 us), so 3:1 is the tightest interleave it keeps up with; the
  // WD1003 and the BIOS's REP INSW within one sector time (2:1); a track-buffered drive
  // reads the track as it passes (1:1).
  const bool xt = processor < ProcessorModel::k80286, at = processor == ProcessorModel::k80286;
  const uint8_t interleave = xt ? 3 : at ? 2 : 1;
  if (!geometry.interleave) geometry.interleave = uint8_t(interleave < geometry.sectors ? interleave : 1);
  if (!geometry.controller_us) geometry.controller_us = xt ? 1200 : at ? 600 : 0;
  if (!geometry.track_buffer) geometry.track_buffer = !xt && !at;
  return geometry;
}

HardDisk::HardDisk(const DiskSpec& geometry, uint16_t cylinders, std::unique_ptr<DirectReader> backing)
    : geometry_(geometry),
      cylinders_(cylinders),
      model_(cylinders, geometry.track_to_track_us, geometry.average_us, geometry.full_stroke_us),
      backing_(std::move(backing)),
      revolution_ns_(60'000'000'000ull / geometry.rpm),
      controller_ns_(uint64_t(geometry.controller_us.value_or(0)) * 1000),
      slot_of_(geometry.sectors),
      track_buffer_(geometry.track_buffer.value_or(false)) {
  // Logical sector k at slot k * interleave, moved on to the next free slot where the
  // interleave shares a factor with the track.
  std::vector<bool> taken(geometry.sectors, false);
  const uint32_t step = geometry.interleave.value_or(1);
  uint32_t slot = 0;
  for (uint32_t k = 0; k < geometry.sectors; ++k) {
    while (taken[slot]) slot = (slot + 1) % geometry.sectors;
    taken[slot] = true;
    slot_of_[k] = uint8_t(slot);
    slot = (slot + step) % geometry.sectors;
  }
}

uint64_t HardDisk::TransferNanoseconds(uint64_t now_ns, uint32_t lba, uint32_t count, bool writing) {
  const uint32_t spt = geometry_.sectors, per_cylinder = spt * geometry_.heads;
  const uint64_t rev = revolution_ns_;
  auto slot_start = [&](uint32_t sector) { return slot_of_[sector] * rev / spt; };
  uint64_t t = now_ns;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = lba + i;
    const uint16_t cylinder = uint16_t(std::min<uint32_t>(at / per_cylinder, cylinders_ - 1u));
    const uint32_t sector = at % spt, track = at / spt;
    bool seeked = false;
    if (cylinder != cylinder_) {
      t += model_.Nanoseconds(uint16_t(cylinder > cylinder_ ? cylinder - cylinder_ : cylinder_ - cylinder));
      cylinder_ = cylinder;
      seeked = i == 0;
    }
    // (A start a little before the last end is the clock's rounding to PIT counts.)
    if (i == 0 && (seeked || !angle_known_ || t > last_end_ns_ + rev)) {
      phase_ns_ = t + rev / 2 + rev - slot_start(sector);
      angle_known_ = true;
    }
    if (track != track_) {
      track_ = track;
      track_entered_ns_ = t;
    }
    if (track_buffer_ && !writing) {
      // Passed the head since the heads came to the track: in the buffer.
      const uint64_t entered_angle = (track_entered_ns_ + rev - phase_ns_ % rev) % rev;
      const uint64_t passed_after = (slot_start(sector) + rev - entered_angle) % rev + rev / spt;
      if (t >= track_entered_ns_ + passed_after) {
        t += kBufferedSectorNs;
        continue;
      }
    }
    const uint64_t angle = (t + rev - phase_ns_ % rev) % rev;
    t += (slot_start(sector) + rev - angle) % rev + rev / spt + controller_ns_;
  }
  last_end_ns_ = t;
  return t - now_ns;
}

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
  }
  // The period clock times the model's seek whatever backs the disk.
  if (!backing_ || clock.charge_period_ns)
    Spend(clock, model_.Nanoseconds(uint16_t(cylinder > cylinder_ ? cylinder - cylinder_ : cylinder_ - cylinder)));
  cylinder_ = cylinder;
  return kOk;
}

void HardDisk::Spend(const SeekClock& clock, uint64_t ns) {
  if (ns == 0) return;
  if (clock.charge_period_ns) {
    // The heads moved away: the platter's angle is found again at the next transfer.
    angle_known_ = false;
    track_ = UINT32_MAX;
    return clock.charge_period_ns(ns);
  }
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
