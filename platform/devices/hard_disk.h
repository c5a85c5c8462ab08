#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cpu/processor_model.h"
#include "platform/devices/direct_reader.h"
#include "platform/devices/seek_time_model.h"
#include "platform/profile/machine_profile.h"

namespace vt {

// A BIOS hard disk. A seek costs what the disk takes: with the seek-time model, the
// time of the distance travelled is spent on the machine clock (exactly, on a virtual
// clock); with a backing, the seek reads the first sector of the target cylinder from
// the image or device with O_DIRECT, so the device's own access time is spent (on the
// period clock the model's time is charged too).
class HardDisk {
 public:
  // BIOS status bytes.
  static constexpr uint8_t kOk = 0x00, kControllerFailed = 0x20, kSeekFailed = 0x40;
  // Time outside the seeks after which the next seek starts a new chain of deadlines.
  static constexpr int64_t kPauseNs = 20'000'000;

  // The machine clock a modelled seek spends its time on: whether it is virtual, and
  // the line that moves a virtual one on by PIT counts (delivering what falls due); on
  // the period clock, the line that charges a span of time instead.
  struct SeekClock {
    bool is_virtual;
    std::function<void(uint64_t pit_counts)> advance;
    std::function<void(uint64_t nanoseconds)> charge_period_ns = nullptr;
  };

  // Opens the backing, if any; nullptr and *error when it cannot be read directly or
  // holds less than one cylinder. A backing limits the cylinders to what it holds.
  static std::unique_ptr<HardDisk> Make(const DiskSpec& geometry, std::string* error);
  // The geometry with the mechanics it leaves unset taken from the drive class of the
  // machine's processor: the XT's ST-412 on the Xebec controller at interleave 3, the
  // AT's at interleave 2, the later drives with a track buffer at 1:1.
  static DiskSpec WithClassDefaults(DiskSpec geometry, ProcessorModel::Kind processor);

  uint16_t cylinders() const { return cylinders_; }
  uint16_t heads() const { return geometry_.heads; }
  uint8_t sectors() const { return geometry_.sectors; }
  uint16_t cylinder() const { return cylinder_; }

  // Moves the heads to `cylinder` and `head`; a BIOS status: seek failed (40h) for a
  // place off the disk, controller failure (20h) when the backing cannot be read (the
  // host's error noted with rt::NoteHostError). A cancel of the running test ends a
  // modelled seek's wait early.
  uint8_t Seek(const SeekClock& clock, uint16_t cylinder, uint16_t head);

  // Period clock: the time in nanoseconds the drive takes to read or write `count`
  // sectors from `lba` on (sector 0 of cylinder 0 head 0 first), starting at `now_ns`:
  // the seek, the wait for each sector to come round at the interleave, the sector
  // passing the head, then the controller's time with it. A drive with a track buffer
  // reads every sector passing the head of the track it is on, and hands a read one
  // that has passed in the time of its move over the bus. Moves the heads. The
  // platter's angle is known from one transfer to the next; after a seek or a pause of
  // more than a revolution the first sector is half a revolution away (the average),
  // and the angle runs on from there.
  uint64_t TransferNanoseconds(uint64_t now_ns, uint32_t lba, uint32_t count, bool writing);
  // A buffered sector's move to memory: 256 words over the 16-bit bus at about 390 ns.
  static constexpr uint64_t kBufferedSectorNs = 100'000;
  uint64_t RevolutionNanoseconds() const { return revolution_ns_; }
  // The seek-time model's time of a seek over `distance` cylinders.
  uint64_t SeekNanoseconds(uint16_t distance) const { return model_.Nanoseconds(distance); }
  // The heads back on cylinder 0 and the platter's angle forgotten: the next access
  // then costs the same whatever the ones before it did.
  void Park() {
    cylinder_ = 0;
    angle_known_ = false;
    track_ = UINT32_MAX;
  }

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
  // Period clock: the mechanics and where the platter was.
  uint64_t revolution_ns_;
  uint64_t controller_ns_;
  std::vector<uint8_t> slot_of_;  // physical slot of each logical sector of a track
  uint64_t phase_ns_ = 0;         // a time at which slot 0 was under the head
  uint64_t last_end_ns_ = 0;      // when the last transfer ended
  bool angle_known_ = false;
  bool track_buffer_;
  uint32_t track_ = UINT32_MAX;   // the track the heads read (cylinder * heads + head)
  uint64_t track_entered_ns_ = 0; // since when
};

}  // namespace vt
