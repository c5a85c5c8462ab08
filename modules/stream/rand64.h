#pragma once
#include <cstdint>

namespace vt::stream {

// 64-bit linear congruential generator X' = A * X + 1 (mod 2^64), A the MMIX multiplier,
// computed in 16-bit words (least significant first) with 16 x 16 -> 32-bit products.
// A plain record: it lives in the module's data segment.
class RNG {
 public:
  static constexpr uint16_t kMultiplier[4] = {32557, 19605, 62509, 22609};

  RNG() = default;
  explicit RNG(uint32_t seed) { INIT(seed); }

  void INIT(uint32_t seed);
  void srand64(uint32_t seed);
  uint32_t rand64();
  uint32_t GetRand32() const;
  void Mult64();
  void AddLong(uint32_t value, uint16_t word_index);
  // Adds value at *word and carries upward through the `count` words from there.
  void Add16(uint16_t value, uint16_t* word, uint16_t count);
  void Incr64();

  uint16_t State[4];
  uint16_t Mult[4];
};

// The module's generator (in its data segment).
RNG& ModuleRng();
// A draw of the module's generator reduced to 0 .. n - 1 (n > 0).
uint32_t Random(uint32_t n);
// The same over a given generator.
uint32_t Random(RNG& rng, uint32_t n);

}  // namespace vt::stream
