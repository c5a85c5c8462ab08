#include "platform/memory/string_ops.h"

#include <cstring>

#include "platform/memory/pattern_fill.h"

namespace vt {
namespace {

// Bytes from p to the end of its segment, and to the end of the run that serves it.
uint32_t RunBytes(const MemoryBus& bus, FarPtr p, uint32_t linear, DeviceWindow** window) {
  uint32_t end;
  *window = bus.At(linear, &end);
  const uint32_t to_wrap = 0x10000u - p.off;
  const uint32_t to_end = end - linear;
  return to_wrap < to_end ? to_wrap : to_end;
}

// log2 of an element width of 1, 2 or 4 bytes.
unsigned WidthShift(unsigned width) { return width >> 1; }

void FillRam(uint8_t* dst, uint32_t value, uint32_t count, unsigned width) {
  if (width == 1) return void(std::memset(dst, int(value & 0xFF), count));
  FillPattern(dst, WidenPattern(value, width), size_t(count) << WidthShift(width));
}

// A forward element-by-element copy on host memory.
void MoveRam(uint8_t* dst, const uint8_t* src, uint32_t bytes, unsigned width) {
  if (dst > src && dst < src + bytes) [[unlikely]] {
    for (uint32_t i = 0; i < bytes; i += width) std::memmove(dst + i, src + i, width);
  } else {
    std::memmove(dst, src, bytes);
  }
}

// Host bytes of a RAM run; nullptr for a device (the bus takes plain-storage windows as RAM).
uint8_t* HostBytes(MemoryBus& bus, DeviceWindow* w, uint32_t linear, uint32_t bytes) {
  return w ? nullptr : bus.memory().Span(linear, bytes);
}

}  // namespace

void MoveRun(MemoryBus& bus, DeviceWindow* sw, uint32_t src, DeviceWindow* dw, uint32_t dst, uint32_t bytes,
             unsigned width) {
  uint8_t* src_host = HostBytes(bus, sw, src, bytes);
  uint8_t* dst_host = HostBytes(bus, dw, dst, bytes);
  if (src_host && dst_host) {
    MoveRam(dst_host, src_host, bytes, width);
  } else if (src_host) {
    dw->WriteFrom(dst, src_host, bytes);
  } else if (dst_host) {
    sw->ReadInto(src, dst_host, bytes);
  } else if (sw == dw) {
    sw->Move(dst, src, bytes);
  } else {
    for (uint32_t i = 0; i < bytes; ++i) dw->Write8(dst + i, sw->Read8(src + i));
  }
}

void RepMovsInRuns(MemoryBus& bus, uint16_t ds, uint16_t& si, uint16_t es, uint16_t& di, uint32_t count,
                   unsigned width) {
  MachineMemory& mem = bus.memory();
  const unsigned shift = WidthShift(width);
  uint16_t from_off = si, to_off = di;
  while (count) {
    const FarPtr from{from_off, ds}, to{to_off, es};
    const uint32_t src = mem.Linear(from), dst = mem.Linear(to);
    DeviceWindow *sw, *dw;
    const uint32_t src_run = RunBytes(bus, from, src, &sw), dst_run = RunBytes(bus, to, dst, &dw);
    const uint32_t elements = (src_run < dst_run ? src_run : dst_run) >> shift;
    if (elements == 0) {
      bus.Write(to, bus.Read(from, width), width);
      from_off = uint16_t(from_off + width);
      to_off = uint16_t(to_off + width);
      --count;
      continue;
    }
    const uint32_t n = count < elements ? count : elements;
    const uint32_t bytes = n << shift;
    MoveRun(bus, sw, src, dw, dst, bytes, width);
    from_off = uint16_t(from_off + bytes);
    to_off = uint16_t(to_off + bytes);
    count -= n;
  }
  si = from_off;
  di = to_off;
}

namespace {

// Walks `count` elements from seg:off in runs that neither wrap nor leave what serves
// them: `run(host or nullptr, window, linear, elements)` for whole runs, `straddling(p)`
// for one element across a wrap or a window edge. Returns the offset after the last.
template <class Run, class Straddling>
uint16_t ForEachRun(MemoryBus& bus, uint16_t seg, uint16_t off, uint32_t count, unsigned width, Run&& run,
                    Straddling&& straddling) {
  MachineMemory& mem = bus.memory();
  while (count) {
    const FarPtr p{off, seg};
    const uint32_t linear = mem.Linear(p);
    DeviceWindow* w;
    const uint32_t elements = RunBytes(bus, p, linear, &w) >> WidthShift(width);
    if (elements == 0) {
      straddling(p);
      off = uint16_t(off + width);
      --count;
      continue;
    }
    const uint32_t n = count < elements ? count : elements;
    run(HostBytes(bus, w, linear, n * width), w, linear, n);
    off = uint16_t(off + n * width);
    count -= n;
  }
  return off;
}

}  // namespace

void RepStos(MemoryBus& bus, uint16_t es, uint16_t& di, uint32_t value, uint32_t count, unsigned width) {
  if (bus.ChargesPeriod()) [[unlikely]]
    ChargePeriodString(StringOp::kStos, width, count, 0, bus.memory().Linear(FarPtr{di, es}));
  di = ForEachRun(
      bus, es, di, count, width,
      [&](uint8_t* host, DeviceWindow* w, uint32_t linear, uint32_t n) {
        if (host) return FillRam(host, value, n, width);
        w->Fill(linear, value, n, width);
      },
      [&](FarPtr p) { bus.Write(p, value, width); });
}

uint32_t RepLods(MemoryBus& bus, uint16_t ds, uint16_t& si, uint32_t count, unsigned width, uint32_t accumulator) {
  if (bus.ChargesPeriod()) [[unlikely]]
    ChargePeriodString(StringOp::kLods, width, count, bus.memory().Linear(FarPtr{si, ds}), 0);
  si = ForEachRun(
      bus, ds, si, count, width,
      [&](uint8_t* host, DeviceWindow* w, uint32_t linear, uint32_t n) {
        accumulator = host ? ReadEveryByte(host, n * width, width) : w->ReadRun(linear, n * width, width);
      },
      [&](FarPtr p) { accumulator = bus.Read(p, width); });
  return accumulator;
}

void CopyToHost(MemoryBus& bus, FarPtr source, uint8_t* destination, uint32_t bytes) {
  ForEachRun(
      bus, source.seg, source.off, bytes, 1,
      [&](uint8_t* host, DeviceWindow* w, uint32_t linear, uint32_t n) {
        if (host) {
          std::memcpy(destination, host, n);
        } else {
          w->ReadInto(linear, destination, n);
        }
        destination += n;
      },
      [](FarPtr) {});
}

void CopyFromHost(MemoryBus& bus, FarPtr destination, const uint8_t* source, uint32_t bytes) {
  ForEachRun(
      bus, destination.seg, destination.off, bytes, 1,
      [&](uint8_t* host, DeviceWindow* w, uint32_t linear, uint32_t n) {
        if (host) {
          std::memcpy(host, source, n);
        } else {
          w->WriteFrom(linear, source, n);
        }
        source += n;
      },
      [](FarPtr) {});
}

}  // namespace vt
