#pragma once
#include <cstdint>

namespace vt::aluset {

// Kernel drivers of the table of tests: repeat the kernel for `ticks` clock ticks.
// fnStrsort: one hundred times the sorts per second (the generator seeded with 1 first).
uint64_t fnStrsort(int16_t ticks);
// fnSieve: one thousand times the sieve(10) calls per second.
uint64_t fnSieve(int16_t ticks);

// count * scale / hundredths, with hundredths = elapsed ticks * 10000 / 1820 (at least
// 1). Product and rate are taken in 64 bits, the same value wherever 32 bits held it.
uint64_t KernelRate(uint32_t count, uint32_t scale, int32_t elapsed_ticks);

}  // namespace vt::aluset
