#pragma once
#include <cstdint>

namespace vt::aluset {

constexpr uint16_t kSieveSize = 8191;  // entries 0..8190 of `flags`

// What one pass of the sieve does, fixed by the algorithm: the entries tested, the
// primes found among them (the others were struck out before) and the stores that
// strike out their multiples.
struct SieveWork {
  uint32_t entries = 0;
  uint32_t primes = 0;
  uint32_t stores = 0;
};

constexpr SieveWork CountSieveWork() {
  bool struck[kSieveSize] = {};
  SieveWork work;
  for (uint32_t i = 0; i < kSieveSize; ++i) {
    ++work.entries;
    if (struck[i]) continue;
    ++work.primes;
    const uint32_t prime = i + i + 3;
    for (uint32_t m = i + prime; m < kSieveSize; m += prime) {
      struck[m] = true;
      ++work.stores;
    }
  }
  return work;
}

// `passes` passes of the prime sieve over the module's `flags` (flags[i] ends as 1
// exactly when 2i + 3 is prime), timed with beghund/endhund; returns endhund's value.
// On the period clock each pass is charged its modelled cycles.
uint16_t sieve(int16_t passes);

}  // namespace vt::aluset
