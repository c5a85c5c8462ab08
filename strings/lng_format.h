#pragma once
// The language file VOXSTR.LNG: a 76-byte header, the module table (first string of
// each module, 16-bit), the offset table (pool offset of every string, 32-bit) and the
// pool of NUL-terminated strings. All integers little-endian.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/dos/country_info.h"

namespace vt {

constexpr char kLanguageFileName[] = "VOXSTR.LNG";
constexpr char kLngSignature[6] = {'Q', 'o', 'r', 'l', 'a', 'b'};

struct LngHeader {
  char Signature[6];
  uint8_t Unused0[6];
  uint16_t CheckSum;
  uint32_t PoolBytes __attribute__((packed, aligned(2)));
  uint8_t Unused1[4];
  uint16_t NumModules;
  uint32_t TotalStrings;  // only the low 16 bits count
  uint16_t CountryCode;
  CountryInfo Country;
  uint8_t CountryFlags[kCountryFields];  // nonzero: the file's field overrides the system's
};
static_assert(sizeof(LngHeader) == 76);
static_assert(offsetof(LngHeader, PoolBytes) == 14 && offsetof(LngHeader, NumModules) == 22 &&
              offsetof(LngHeader, Country) == 30 && offsetof(LngHeader, CountryFlags) == 64);

constexpr uint32_t kLngHeaderSize = sizeof(LngHeader);
constexpr uint32_t kMaxModulePool = 0xFFFF;
// The largest language file the loader opens: seventy times the shipped ones, and far
// beyond the 16-bit offsets of its tables.
constexpr uint32_t kMaxLanguageFileBytes = 1u << 20;

// Position of the offset table and of the pool in a file with this header.
constexpr uint32_t OffsetTablePos(uint16_t num_modules) { return kLngHeaderSize + 2u * num_modules; }
constexpr uint32_t PoolPos(uint16_t num_modules, uint16_t total_strings) {
  return OffsetTablePos(num_modules) + 4u * total_strings;
}

// Sum of the pool bytes taken as signed 8-bit values, wrapping at 16 bits.
inline uint16_t PoolChecksum(std::span<const uint8_t> pool) {
  uint16_t sum = 0;
  for (uint8_t b : pool) sum = uint16_t(sum + int8_t(b));
  return sum;
}

// A string id: module number in the high word, string number in the low word.
constexpr uint32_t StringId(uint16_t module, uint16_t number) { return uint32_t(module) << 16 | number; }
constexpr uint16_t StringModule(uint32_t id) { return uint16_t(id >> 16); }
constexpr uint16_t StringNumber(uint32_t id) { return uint16_t(id); }

}  // namespace vt
