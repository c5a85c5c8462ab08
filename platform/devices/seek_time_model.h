#pragma once
#include <cstdint>
#include <vector>

namespace vt {

// How long a hard disk's heads take to travel a number of cylinders. Short seeks are
// limited by acceleration (the time grows with the square root of the distance) and
// long ones coast (it grows linearly): from the track-to-track time at distance 1 to
// the average time at a third of the stroke along the root, then on a straight line
// to the full-stroke time at the last cylinder. A seek to the cylinder the heads are
// on takes no time.
class SeekTimeModel {
 public:
  SeekTimeModel(uint16_t cylinders, uint32_t track_to_track_us, uint32_t average_us, uint32_t full_stroke_us);

  // Nanoseconds of a seek over `distance` cylinders (distance below the cylinder count).
  uint64_t Nanoseconds(uint16_t distance) const { return distance < ns_.size() ? ns_[distance] : ns_.back(); }

 private:
  std::vector<uint64_t> ns_;  // by distance
};

}  // namespace vt
