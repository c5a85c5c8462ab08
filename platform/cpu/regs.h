#pragma once
#include <cstdint>

namespace vt {

// The register set handed to interrupt handlers (the int86x form).
struct Regs {
  static constexpr uint16_t kCarry = 0x0001;
  static constexpr uint16_t kZero = 0x0040;
  static constexpr uint16_t kInterrupt = 0x0200;

  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  uint16_t si = 0, di = 0, bp = 0;
  uint16_t ds = 0, es = 0;
  uint16_t flags = kInterrupt;

  static uint8_t Lo(uint16_t r) { return uint8_t(r); }
  static uint8_t Hi(uint16_t r) { return uint8_t(r >> 8); }
  static void SetLo(uint16_t& r, uint8_t v) { r = uint16_t((r & 0xFF00) | v); }
  static void SetHi(uint16_t& r, uint8_t v) { r = uint16_t((r & 0x00FF) | (v << 8)); }

  uint8_t al() const { return Lo(ax); }
  uint8_t ah() const { return Hi(ax); }
  uint8_t bl() const { return Lo(bx); }
  uint8_t bh() const { return Hi(bx); }
  uint8_t cl() const { return Lo(cx); }
  uint8_t ch() const { return Hi(cx); }
  uint8_t dl() const { return Lo(dx); }
  uint8_t dh() const { return Hi(dx); }
  void set_al(uint8_t v) { SetLo(ax, v); }
  void set_ah(uint8_t v) { SetHi(ax, v); }
  void set_bl(uint8_t v) { SetLo(bx, v); }
  void set_bh(uint8_t v) { SetHi(bx, v); }
  void set_cl(uint8_t v) { SetLo(cx, v); }
  void set_ch(uint8_t v) { SetHi(cx, v); }
  void set_dl(uint8_t v) { SetLo(dx, v); }
  void set_dh(uint8_t v) { SetHi(dx, v); }

  bool carry() const { return flags & kCarry; }
  void set_carry(bool on) { flags = uint16_t(on ? flags | kCarry : flags & ~kCarry); }
  bool zero() const { return flags & kZero; }
  void set_zero(bool on) { flags = uint16_t(on ? flags | kZero : flags & ~kZero); }
};

}  // namespace vt
