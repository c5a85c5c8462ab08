#pragma once
#include <compare>
#include <cstdint>

namespace vt {

// A real-mode far pointer as it is stored in memory: offset word first.
struct FarPtr {
  uint16_t off = 0;
  uint16_t seg = 0;

  constexpr bool IsNull() const { return off == 0 && seg == 0; }
  // Linear address without the A20 mask (up to 10FFEFh).
  constexpr uint32_t Linear() const { return uint32_t(seg) * 16u + off; }
  // Same segment, offset moved; wraps inside the segment like 16-bit arithmetic.
  constexpr FarPtr operator+(int32_t delta) const {
    return FarPtr{uint16_t(off + delta), seg};
  }
  // Normalised form of a linear address below 1 MiB + 64 KiB: offset 0..15.
  static constexpr FarPtr Normalised(uint32_t linear) {
    return FarPtr{uint16_t(linear & 0xF), uint16_t(linear >> 4)};
  }
  friend constexpr bool operator==(FarPtr, FarPtr) = default;
};
static_assert(sizeof(FarPtr) == 4);

// A far code address: resolved by the process's code table, never a host pointer.
struct FarProc {
  uint16_t off = 0;
  uint16_t seg = 0;

  constexpr bool IsNull() const { return off == 0 && seg == 0; }
  friend constexpr bool operator==(FarProc, FarProc) = default;
  friend constexpr auto operator<=>(FarProc a, FarProc b) {
    return (uint32_t(a.seg) << 16 | a.off) <=> (uint32_t(b.seg) << 16 | b.off);
  }
};
static_assert(sizeof(FarProc) == 4);

}  // namespace vt
