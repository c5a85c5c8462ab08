#pragma once
#include <cstdint>

// The decimal-adjust instructions (DAA, DAS, AAA, AAS, AAM, AAD), which the x86-64
// host lacks; flags as the 80486 leaves them. `lo` holds FLAGS bits 0-7. `i8086`: as the
// 8086 and 8088 adjust the high digit, against 9Fh where AF was set before.
namespace vt::cpu::decimal {

constexpr uint8_t kCarry = 0x01, kParity = 0x04, kAuxiliary = 0x10, kZero = 0x40, kSign = 0x80;

// SF, ZF and PF of a byte result.
inline uint8_t SignZeroParity(uint8_t v) {
  return uint8_t((v & 0x80 ? kSign : 0) | (v == 0 ? kZero : 0) | (__builtin_parity(v) ? 0 : kParity));
}

inline void Daa(uint8_t& lo, uint8_t& al, bool i8086) {
  const uint8_t old_al = al;
  const bool old_cf = lo & kCarry;
  uint8_t f = 0;
  if ((al & 0x0F) > 9 || (lo & kAuxiliary)) {
    al = uint8_t(al + 6);
    f |= kAuxiliary;
  }
  if (old_al > (i8086 && (lo & kAuxiliary) ? 0x9F : 0x99) || old_cf) {
    al = uint8_t(al + 0x60);
    f |= kCarry;
  }
  lo = uint8_t(f | SignZeroParity(al) | 0x02);
}

inline void Das(uint8_t& lo, uint8_t& al, bool i8086) {
  const uint8_t old_al = al;
  const bool old_cf = lo & kCarry;
  uint8_t f = 0;
  if ((al & 0x0F) > 9 || (lo & kAuxiliary)) {
    if (al < 6 && !i8086) f |= kCarry;  // the 8086 takes no borrow from the low digit
    al = uint8_t(al - 6);
    f |= kAuxiliary;
  }
  if (old_al > (i8086 && (lo & kAuxiliary) ? 0x9F : 0x99) || old_cf) {
    al = uint8_t(al - 0x60);
    f |= kCarry;
  }
  lo = uint8_t(f | SignZeroParity(al) | 0x02);
}

// AAA (up) and AAS (down) on AX; `word`: 106h added to or taken from AX as a word
// (80286 on), else AL and AH stepped apart.
inline void AsciiAdjust(uint8_t& lo, uint16_t& ax, bool up, bool word) {
  uint8_t al = uint8_t(ax), ah = uint8_t(ax >> 8);
  uint8_t f = lo & ~(kCarry | kAuxiliary);
  if ((al & 0x0F) > 9 || (lo & kAuxiliary)) {
    if (word) {
      const uint16_t v = uint16_t(up ? ax + 0x106 : ax - 0x106);
      al = uint8_t(v);
      ah = uint8_t(v >> 8);
    } else {
      al = uint8_t(up ? al + 6 : al - 6);
      ah = uint8_t(up ? ah + 1 : ah - 1);
    }
    f |= kCarry | kAuxiliary;
  }
  ax = uint16_t((ah << 8) | (al & 0x0F));
  lo = uint8_t(f | 0x02);
}

// AAM: false for a divisor of 0 (a divide error).
inline bool Aam(uint8_t& lo, uint16_t& ax, uint8_t base) {
  if (base == 0) return false;
  const uint8_t al = uint8_t(ax);
  ax = uint16_t((al / base) << 8 | (al % base));
  lo = uint8_t((lo & (kCarry | kAuxiliary)) | SignZeroParity(uint8_t(ax)) | 0x02);
  return true;
}

// The flags AAM leaves before its divide error for a base of 0: as for a result of 0 on
// the 8086 and 8088; ZF and PF of AL, SF clear, from the 80186 on.
inline uint8_t FlagsOfAamByZero(uint8_t lo, uint8_t al, bool i8086) {
  const uint8_t kept = lo & ~(kSign | kZero | kParity);
  return uint8_t(kept | (SignZeroParity(i8086 ? 0 : al) & ~kSign));
}

inline void Aad(uint8_t& lo, uint16_t& ax, uint8_t base) {
  const uint8_t al = uint8_t(uint8_t(ax) + uint8_t(ax >> 8) * base);
  ax = al;
  lo = uint8_t((lo & (kCarry | kAuxiliary)) | SignZeroParity(al) | 0x02);
}

}  // namespace vt::cpu::decimal
