#pragma once
#include <cstdint>

#include "platform/memory/memory_bus.h"

namespace vt {

// The repeated string instructions of the processor over machine memory, forward
// direction (DF = 0): `count` elements of `width` bytes (1, 2 or 4: the b, w and d
// forms). Offsets are 16-bit and wrap inside their segment, byte by byte, as on the
// 8086; SI and DI come back advanced by count * width, wrapped. RAM runs are one host
// memset/memcpy; a run on a device window is handed to the device in one call.
// This is the one place that decides between RAM and devices for bulk accesses.

// rep stos: stores the low `width` bytes of `value` at ES:DI.
void RepStos(MemoryBus& bus, uint16_t es, uint16_t& di, uint32_t value, uint32_t count, unsigned width);
// rep movs: copies from DS:SI to ES:DI, element after element (an overlapping forward
// copy repeats the pattern, as the instruction does).
void RepMovs(MemoryBus& bus, uint16_t ds, uint16_t& si, uint16_t es, uint16_t& di, uint32_t count,
             unsigned width);
// rep lods: reads every element at DS:SI; returns the last one (the accumulator), or
// `accumulator` unchanged when count is 0.
uint32_t RepLods(MemoryBus& bus, uint16_t ds, uint16_t& si, uint32_t count, unsigned width,
                 uint32_t accumulator = 0);

// Copies between machine memory at a far pointer and the host, through devices where
// the range lies on one; offsets wrap inside the segment.
void CopyToHost(MemoryBus& bus, FarPtr source, uint8_t* destination, uint32_t bytes);
void CopyFromHost(MemoryBus& bus, FarPtr destination, const uint8_t* source, uint32_t bytes);

}  // namespace vt
