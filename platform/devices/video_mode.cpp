#include "platform/devices/video_mode.h"

namespace vt {
namespace {

constexpr VideoMode kModes[] = {
    {0x00, true, false, 40, 25, 0, 0, 0, false, 0},
    {0x01, true, false, 40, 25, 0, 0, 0, false, 0},
    {0x02, true, false, 80, 25, 0, 0, 0, false, 0},
    {0x03, true, false, 80, 25, 0, 0, 0, false, 0},
    {0x07, true, true, 80, 25, 0, 0, 0, false, 0},
    {0x0D, false, false, 40, 25, 320, 200, 8, true, 40},
    {0x0E, false, false, 80, 25, 640, 200, 8, true, 80},
    {0x0F, false, true, 80, 25, 640, 350, 14, true, 80},
    {0x10, false, false, 80, 25, 640, 350, 14, true, 80},
    {0x11, false, false, 80, 30, 640, 480, 16, true, 80},
    {0x12, false, false, 80, 30, 640, 480, 16, true, 80},
};

}  // namespace

const VideoMode* FindVideoMode(uint8_t number) {
  for (const VideoMode& m : kModes)
    if (m.number == number) return &m;
  return nullptr;
}

}  // namespace vt
