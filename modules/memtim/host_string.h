#pragma once
// The host's own repeated string instructions over a span of machine memory: what
// REP LODS and REP STOS do on RAM, one instruction per call.
#include <cstddef>
#include <cstdint>

namespace vt::memtim {

// `count` loads of `width` bytes (1, 2 or 4); the values read are dropped.
inline void HostRepLods(const uint8_t* p, size_t count, unsigned width) {
  switch (width) {
    case 1: asm volatile("rep lodsb" : "+S"(p), "+c"(count) : : "rax", "memory"); break;
    case 2: asm volatile("rep lodsw" : "+S"(p), "+c"(count) : : "rax", "memory"); break;
    default: asm volatile("rep lodsl" : "+S"(p), "+c"(count) : : "rax", "memory"); break;
  }
}

// `count` stores of `width` bytes of the accumulator (the pattern in its low 16 bits).
inline void HostRepStos(uint8_t* p, size_t count, unsigned width, uint16_t pattern) {
  const uint32_t value = pattern;
  switch (width) {
    case 1: asm volatile("rep stosb" : "+D"(p), "+c"(count) : "a"(value) : "memory"); break;
    case 2: asm volatile("rep stosw" : "+D"(p), "+c"(count) : "a"(value) : "memory"); break;
    default: asm volatile("rep stosl" : "+D"(p), "+c"(count) : "a"(value) : "memory"); break;
  }
}

}  // namespace vt::memtim
