// Code page 437 glyphs, generated at build time from console-setup's fonts.
#include <cstdint>

#include "platform/devices/video_adapter.h"

namespace vt {
namespace {
#include "kFont8x16.inc"
#include "kFont8x14.inc"
#include "kFont8x8.inc"
}  // namespace

const uint8_t* FontFor(int height) {
  if (height >= 16) return kFont8x16;
  if (height >= 14) return kFont8x14;
  return kFont8x8;
}

}  // namespace vt
