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

namespace {

uint64_t Packed(const uint16_t (&words)[4]) {
  return uint64_t(words[0]) | uint64_t(words[1]) << 16 | uint64_t(words[2]) << 32 | uint64_t(words[3]) << 48;
}

}  // namespace

void RNG::Mult64() {
  // The word products whose positions fall inside 64 bits, added at their positions
  // with the carries out of the top word dropped (as AddLong adds them word by word),
  // are the low 64 bits of the whole product: one host multiply.
  const uint64_t x = Packed(State) * Packed(Mult);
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
