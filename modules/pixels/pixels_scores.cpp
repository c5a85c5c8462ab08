#include "modules/pixels/pixels_scores.h"

namespace vt::pixels {
namespace {

int32_t Clamped(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

}  // namespace

int32_t FillDuration(int32_t elapsed_ticks, int16_t ticks) {
  const int64_t divisor = int64_t(ticks) * 10;
  return divisor ? Clamped(int64_t(elapsed_ticks) * 10000 / divisor) : 0;
}

int32_t CopyDuration(int32_t elapsed_ticks) { return Clamped(int64_t(elapsed_ticks) * 10000 / 1820); }

uint64_t FillValue(uint32_t pixels, int32_t duration, uint32_t fills) {
  if (duration <= 0) return 0;
  return uint64_t(pixels / uint32_t(duration)) * fills;
}

uint64_t CopyValue(uint32_t pixels, int32_t duration, uint32_t strips) {
  if (duration <= 0) return 0;
  return uint64_t(pixels / 4 * 10 / uint32_t(duration)) * strips;
}

}  // namespace vt::pixels
