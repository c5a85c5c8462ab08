#include "platform/devices/seek_time_model.h"

#include <cmath>

namespace vt {

SeekTimeModel::SeekTimeModel(uint16_t cylinders, uint32_t track_to_track_us, uint32_t average_us,
                             uint32_t full_stroke_us)
    : ns_(cylinders ? cylinders : 1, 0) {
  const double t2t = track_to_track_us * 1000.0, avg = average_us * 1000.0, full = full_stroke_us * 1000.0;
  const uint32_t stroke = uint32_t(ns_.size() - 1);
  const uint32_t third = stroke / 3 > 1 ? stroke / 3 : 1;
  for (uint32_t d = 1; d <= stroke; ++d) {
    double t;
    if (d <= third)
      t = third == 1 ? t2t : t2t + (avg - t2t) * (std::sqrt(double(d)) - 1) / (std::sqrt(double(third)) - 1);
    else
      t = avg + (full - avg) * double(d - third) / double(stroke - third);
    ns_[d] = uint64_t(std::llround(t));
  }
}

}  // namespace vt
