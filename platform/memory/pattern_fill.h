#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vt {

// An element of `width` bytes (1, 2 or 4) repeated over 8 bytes, little-endian.
inline uint64_t WidenPattern(uint32_t value, unsigned width) {
  switch (width) {
    case 1: return (value & 0xFFu) * 0x0101010101010101ull;
    case 2: return (value & 0xFFFFu) * 0x0001000100010001ull;
    default: return uint64_t(value) << 32 | value;
  }
}

// Stores `bytes` bytes of an 8-byte pattern from its first byte on, with the host's own
// rep stosq (as fast as memset on hosts with fast strings, whatever the byte lanes).
inline void FillPattern(uint8_t* destination, uint64_t pattern, size_t bytes) {
  size_t qwords = bytes / 8;
  asm volatile("rep stosq" : "+D"(destination), "+c"(qwords) : "a"(pattern) : "memory");
  if (const size_t tail = bytes % 8) std::memcpy(destination, &pattern, tail);
}

}  // namespace vt
