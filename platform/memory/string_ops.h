#pragma once
#include <cstdint>
#include <cstring>

#include "platform/memory/memory_bus.h"
#include "platform/time/period_memory.h"

namespace vt {

// The repeated string instructions of the processor over machine memory, forward
// direction (DF = 0): `count` elements of `width` bytes (1, 2 or 4: the b, w and d
// forms). Offsets are 16-bit and wrap inside their segment, byte by byte, as on the
// 8086; SI and DI come back advanced by count * width, wrapped. RAM runs are one host
// memset/memcpy; a run on a device window is handed to the device in one call.
// This is the one place that decides between RAM and devices for bulk accesses. On
// the period clock each call charges the instruction's modelled time (period_memory.h).

// rep stos: stores the low `width` bytes of `value` at ES:DI.
void RepStos(MemoryBus& bus, uint16_t es, uint16_t& di, uint32_t value, uint32_t count, unsigned width);
// rep movs: copies from DS:SI to ES:DI, element after element (an overlapping forward
// copy repeats the pattern, as the instruction does). Inline, below, for the common
// case, a move that neither wraps nor leaves what serves either side.
inline void RepMovs(MemoryBus& bus, uint16_t ds, uint16_t& si, uint16_t es, uint16_t& di, uint32_t count,
                    unsigned width);
// rep lods: reads every element at DS:SI; returns the last one (the accumulator), or
// `accumulator` unchanged when count is 0.
uint32_t RepLods(MemoryBus& bus, uint16_t ds, uint16_t& si, uint32_t count, unsigned width,
                 uint32_t accumulator = 0);

// Copies between machine memory at a far pointer and the host, through devices where
// the range lies on one; offsets wrap inside the segment.
void CopyToHost(MemoryBus& bus, FarPtr source, uint8_t* destination, uint32_t bytes);
void CopyFromHost(MemoryBus& bus, FarPtr destination, const uint8_t* source, uint32_t bytes);

// The parts of rep movs out of line: any move, run after run; one run of `bytes` bytes
// from src to dst, each inside what serves it (`from`, `to`; nullptr: RAM).
void RepMovsInRuns(MemoryBus& bus, uint16_t ds, uint16_t& si, uint16_t es, uint16_t& di, uint32_t count,
                   unsigned width);
void MoveRun(MemoryBus& bus, DeviceWindow* from, uint32_t src, DeviceWindow* to, uint32_t dst, uint32_t bytes,
             unsigned width);

inline void RepMovs(MemoryBus& bus, uint16_t ds, uint16_t& si, uint16_t es, uint16_t& di, uint32_t count,
                    unsigned width) {
  if (bus.ChargesPeriod()) [[unlikely]] {
    MachineMemory& mem = bus.memory();
    ChargePeriodString(StringOp::kMovs, width, count, mem.Linear(FarPtr{si, ds}), mem.Linear(FarPtr{di, es}));
  }
  const unsigned shift = width >> 1;
  if (count - 1 < 0x10000u >> shift) {
    MachineMemory& mem = bus.memory();
    const uint32_t bytes = count << shift;
    const uint32_t mask = mem.AddressMask();
    const uint32_t src = (uint32_t(ds) * 16 + si) & mask, dst = (uint32_t(es) * 16 + di) & mask;
    uint32_t src_end, dst_end;
    DeviceWindow* from = bus.At(src, &src_end);
    DeviceWindow* to = bus.At(dst, &dst_end);
    if (si + bytes <= 0x10000u && di + bytes <= 0x10000u && src + bytes <= src_end && dst + bytes <= dst_end) {
      if (from || to) {
        MoveRun(bus, from, src, to, dst, bytes, width);
        si = uint16_t(si + bytes);
        di = uint16_t(di + bytes);
        return;
      }
      // RAM to RAM, one host move unless the copy runs into its own source ahead.
      const uint8_t* source = mem.Span(src, bytes);
      uint8_t* destination = mem.Span(dst, bytes);
      if (destination <= source || destination >= source + bytes) {
        std::memmove(destination, source, bytes);
        si = uint16_t(si + bytes);
        di = uint16_t(di + bytes);
        return;
      }
    }
  }
  RepMovsInRuns(bus, ds, si, es, di, count, width);
}

}  // namespace vt
