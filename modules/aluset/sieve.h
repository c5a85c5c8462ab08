#pragma once
#include <cstdint>

namespace vt::aluset {

constexpr uint16_t kSieveSize = 8191;  // entries 0..8190 of `flags`

// `passes` passes of the prime sieve over the module's `flags` (flags[i] ends as 1
// exactly when 2i + 3 is prime), timed with beghund/endhund; returns endhund's value.
uint16_t sieve(int16_t passes);

}  // namespace vt::aluset
