#include "platform/devices/planar_memory.h"

#include "tests/video/video_fixture.h"

namespace vt {
namespace {}  // namespace
}  // namespace vt
