/*
 * A linear congruential generator over one file-wide seed; from seed 1, rand first returns 346.
 */
#include "platform/runtime/random.h"

namespace vt::rt {
namespace {

uint32_t g_seed = 1;

}  // namespace

void srand(uint16_t seed) { g_seed = seed; }

int16_t rand() {
  g_seed = g_seed * 22695477u + 1u;
  return int16_t((g_seed >> 16) & 0x7FFF);
}

}  // namespace vt::rt
