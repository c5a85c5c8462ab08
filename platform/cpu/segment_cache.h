#pragma once
#include <cstdint>
#include <cstring>

#include "platform/cpu/descriptor.h"

namespace vt::cpu {

// The offsets of a segment that one access size may use: offset - lo <= span, in 32
// bits, so an offset below lo fails too.
struct AccessWindow {
  uint32_t lo = 0;
  uint32_t span = 0;

  bool Allows(uint32_t offset) const { return offset - lo <= span; }
  static constexpr AccessWindow None() { return {0x20000, 0}; }
};

// What the processor keeps of a loaded segment register: its base and the windows
// through which it may be read and written, by bytes and by words, and the highest
// offset instructions may be fetched from.
struct alignas(64) SegmentCache {
  uint32_t base = 0;
  AccessWindow read8, read16, write8, write16;
  uint32_t fetch_limit = 0xFFFF;  // code; above 0xFFFF: not executable
  uint64_t descriptor = 0;  // the descriptor's bytes as loaded; 0 in real mode
  uint16_t selector = 0;
  uint8_t access = 0;  // descriptor access byte; 0 in real mode

  // A real-mode segment: base = value * 16, 64 KiB, anything goes; below `top` (the
  // first address above the reachable memory, 1 MiB when the A20 line is off).
  static SegmentCache Real(uint16_t value, uint32_t top);
  // A protected-mode segment from its descriptor (checked by the caller).
  static SegmentCache FromDescriptor(uint16_t selector, const SegmentDescriptor& d);
  // The null selector: every access faults.
  static SegmentCache Null(uint16_t selector);
};

inline AccessWindow WindowOf(uint32_t lo, uint32_t hi, uint32_t size) {
  if (hi < lo || hi - lo < size - 1) return AccessWindow::None();
  return {lo, hi - lo - (size - 1)};
}

inline SegmentCache SegmentCache::Real(uint16_t value, uint32_t top) {
  SegmentCache c;
  c.base = uint32_t(value) << 4;
  const uint32_t hi = c.base + 0xFFFF < top ? 0xFFFF : top - 1 - c.base;
  c.read8 = c.write8 = WindowOf(0, hi, 1);
  c.read16 = c.write16 = WindowOf(0, hi, 2);
  c.fetch_limit = hi;
  c.selector = value;
  return c;
}

inline SegmentCache SegmentCache::FromDescriptor(uint16_t selector, const SegmentDescriptor& d) {
  SegmentCache c;
  c.base = d.base();
  c.selector = selector;
  c.access = d.access;
  std::memcpy(&c.descriptor, &d, sizeof c.descriptor);
  uint32_t lo = 0, hi = d.limit;
  if (d.is_data() && (d.access & SegmentDescriptor::kExpandDown)) {
    lo = uint32_t(d.limit) + 1;
    hi = 0xFFFF;
  }
  const bool readable = d.is_data() || (d.access & SegmentDescriptor::kReadable);
  const bool writable = d.is_data() && (d.access & SegmentDescriptor::kWritable);
  c.read8 = readable ? WindowOf(lo, hi, 1) : AccessWindow::None();
  c.read16 = readable ? WindowOf(lo, hi, 2) : AccessWindow::None();
  c.write8 = writable ? WindowOf(lo, hi, 1) : AccessWindow::None();
  c.write16 = writable ? WindowOf(lo, hi, 2) : AccessWindow::None();
  c.fetch_limit = d.is_code() ? d.limit : 0x10000;
  return c;
}

inline SegmentCache SegmentCache::Null(uint16_t selector) {
  SegmentCache c;
  c.read8 = c.read16 = c.write8 = c.write16 = AccessWindow::None();
  c.fetch_limit = 0x10000;
  c.selector = selector;
  return c;
}

}  // namespace vt::cpu

static_assert(sizeof(vt::cpu::SegmentCache) == 64);
