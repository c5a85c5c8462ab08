#pragma once
// The host's own repeated string instructions over a span of machine memory (host
// bytes of the mapping, e.g. from MachineMemory::Span): what REP LODS and REP STOS do
// on RAM, one instruction per call. On the period clock each call charges the
// instruction's modelled time at the span's linear address.
#include <cstddef>
#include <cstdint>

#include "platform/memory/memory_bus.h"
#include "platform/time/period_memory.h"

namespace vt {

// `count` loads of `width` bytes (1, 2 or 4); the values read are dropped.
inline void HostRepLods(MemoryBus& bus, const uint8_t* p, size_t count, unsigned width) {
  if (bus.ChargesPeriod()) [[unlikely]]
    ChargePeriodString(StringOp::kLods, width, count, bus.memory().LinearOf(p), 0);
  switch (width) {
    case 1: asm volatile("rep lodsb" : "+S"(p), "+c"(count) : : "rax", "memory"); break;
    case 2: asm volatile("rep lodsw" : "+S"(p), "+c"(count) : : "rax", "memory"); break;
    default: asm volatile("rep lodsl" : "+S"(p), "+c"(count) : : "rax", "memory"); break;
  }
}

// `count` stores of `width` bytes of the accumulator (the pattern in its low 16 bits).
inline void HostRepStos(MemoryBus& bus, uint8_t* p, size_t count, unsigned width, uint16_t pattern) {
  if (bus.ChargesPeriod()) [[unlikely]]
    ChargePeriodString(StringOp::kStos, width, count, 0, bus.memory().LinearOf(p));
  const uint32_t value = pattern;
  switch (width) {
    case 1: asm volatile("rep stosb" : "+D"(p), "+c"(count) : "a"(value) : "memory"); break;
    case 2: asm volatile("rep stosw" : "+D"(p), "+c"(count) : "a"(value) : "memory"); break;
    default: asm volatile("rep stosl" : "+D"(p), "+c"(count) : "a"(value) : "memory"); break;
  }
}

}  // namespace vt
