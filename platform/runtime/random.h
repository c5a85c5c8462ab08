#pragma once
#include <cstdint>

namespace vt::rt {

// The run time's pseudo-random generator: seed = seed * 22695477 + 1 modulo 2^32; rand
// returns bits 16-30 of the new seed (0..32767). The seed starts at 1. Like a DOS run
// time's, the state is one per process.
constexpr int16_t kRandMax = 32767;

void srand(uint16_t seed);
int16_t rand();

}  // namespace vt::rt
