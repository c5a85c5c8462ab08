#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/devices/direct_reader.h"
#include "platform/devices/seek_time_model.h"
#include "platform/profile/machine_profile.h"

namespace vt {

// A BIOS hard disk. A seek costs what the disk takes: with the seek-time model, the
// time of the distance travelled is spent on the machine clock (exactly, on a virtual
// clock); with a backing, the seek reads the first sector of the target cylinder from
// the image or device with O_DIRECT, so the device's own access time is spent.
class HardDisk {
 public:
  // BIOS status bytes.
  static constexpr uint8_t kOk = 0x00, kControllerFailed = 0x20, kSeekFailed = 0x40;
  // Time outside the seeks after which the next seek starts a new chain of deadlines.
  static constexpr int64_t kPauseNs = 20'000'000;

  // The machine clock a modelled seek spends its time on: whether it is virtual, and
  // the line that moves a virtual one on by PIT counts (delivering what falls due).
  struct SeekClock {
    bool is_virtual;
    std::function<void(uint64_t pit_counts)> advance;
  };

  // Opens the backing, if any; nullptr and *error when it cannot be read directly or
  // holds less than one cylinder. A backing limits the cylinders to what it holds.
  static std::unique_ptr<HardDisk> Make(const DiskSpec& geometry, std::string* error);

  uint16_t cylinders() const { return cylinders_; }
  uint16_t heads() const { return geometry_.heads; }
  uint8_t sectors() const { return geometry_.sectors; }
  uint16_t cylinder() const { return cylinder_; }

  // Moves the heads to `cylinder` and `head`; a BIOS status: seek failed (40h) for a
  // place off the disk, controller failure (20h) when the backing cannot be read (the
  // host's error noted with rt::NoteHostError). A cancel of the running test ends a
  // modelled seek's wait early.
  uint8_t Seek(const SeekClock& clock, uint16_t cylinder, uint16_t head);

 private:
  HardDisk(const DiskSpec& geometry, uint16_t cylinders, std::unique_ptr<DirectReader> backing);
  void Spend(const SeekClock& clock, uint64_t ns);

  DiskSpec geometry_;
  uint16_t cylinders_;
  SeekTimeModel model_;
  std::unique_ptr<DirectReader> backing_;
  uint16_t cylinder_ = 0;
  uint64_t ns_remainder_ = 0;  // virtual clock: nanoseconds x PIT rate not yet counted
  int64_t deadline_ns_ = 0;    // real clock: when the last modelled seek ends
  int64_t returned_ns_ = 0;    // real clock: when the last modelled seek's wait returned (0: cancelled)
  uint8_t sector_[DirectReader::kSectorBytes];
};

}  // namespace vt
