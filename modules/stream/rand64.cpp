#include "modules/stream/rand64.h"

#include "modules/stream/stream_assert.h"

namespace vt::stream {

void RNG::INIT(uint32_t seed) {
  srand64(seed);
  for (int i = 0; i < 4; ++i) Mult[i] = kMultiplier[i];
}

void RNG::srand64(uint32_t seed) {
  State[0] = uint16_t(seed);
  State[1] = uint16_t(seed >> 16);
  State[2] = 0;
  State[3] = 0;
}

uint32_t RNG::rand64() {
  Mult64();
  Incr64();
  return GetRand32();
}

uint32_t RNG::GetRand32() const { return (uint32_t(State[3]) << 16 | State[2]) & 0x7FFFFFFFu; }

void RNG::Mult64() {
  const uint16_t o0 = State[0], o1 = State[1], o2 = State[2], o3 = State[3];
  const uint16_t* a = Mult;
  // The partial products are added at their word positions in one 64-bit sum, which is
  // what AddLong does word by word: the carries out of the top word drop in both.
  uint64_t x = 0;
  auto add = [&x](uint16_t u, uint16_t v, int word) { x += uint64_t(uint32_t(u) * uint32_t(v)) << (16 * word); };
  add(o0, a[0], 0);
  add(o0, a[1], 1);
  add(o1, a[0], 1);
  add(o0, a[2], 2);
  add(o2, a[0], 2);
  add(o1, a[1], 2);
  add(o0, a[3], 3);
  add(o3, a[0], 3);
  add(o1, a[2], 3);
  add(o2, a[1], 3);
  for (int i = 0; i < 4; ++i) State[i] = uint16_t(x >> (16 * i));
}

void RNG::AddLong(uint32_t value, uint16_t word_index) {
  const uint16_t low = uint16_t(value), high = uint16_t(value >> 16);
  if (low != 0 && word_index <= 3) Add16(low, &State[word_index], uint16_t(4 - word_index));
  if (high != 0 && word_index + 1 <= 3)
    Add16(high, &State[word_index + 1], uint16_t(4 - (word_index + 1)));
}

void RNG::Add16(uint16_t value, uint16_t* word, uint16_t count) {
  uint32_t sum = uint32_t(*word) + value;
  *word = uint16_t(sum);
  for (uint16_t i = 1; i < count && (sum >> 16) != 0; ++i) {
    sum = uint32_t(word[i]) + 1;
    word[i] = uint16_t(sum);
  }
}

void RNG::Incr64() {
  for (int i = 0; i < 4; ++i)
    if (++State[i] != 0) break;
}

uint32_t Random(RNG& rng, uint32_t n) {
  const uint32_t templong = (rng.rand64() & 0x7FFFFFFFu) % n;
  STREAM_ASSERT(templong < 2147483647u, "templong < LONG_MAX", "disk7x");
  return templong;
}

uint32_t Random(uint32_t n) { return Random(ModuleRng(), n); }

}  // namespace vt::stream
