#pragma once
#include <cstdint>

#include "platform/cpu/segment_cache.h"

namespace vt::cpu {

enum Reg16 : uint8_t { kAX, kCX, kDX, kBX, kSP, kBP, kSI, kDI };
enum Reg8 : uint8_t { kAL, kCL, kDL, kBL, kAH, kCH, kDH, kBH };
enum SegReg : uint8_t { kES, kCS, kSS, kDS };

// Byte offsets into the register file, as decoded instructions name registers.
constexpr uint8_t OffsetOf(Reg16 r) { return uint8_t(r * 2); }
constexpr uint8_t OffsetOf(Reg8 r) { return uint8_t((r & 3) * 2 + (r >> 2)); }
// A word that is always zero: the absent register of an effective address.
constexpr uint8_t kZeroOffset = 16;

// Base and limit of the descriptor table (selectors that name a local table fault).
struct DescriptorTableRegister {
  uint32_t base = 0;
  uint16_t limit = 0;
};

// FLAGS bits the interpreter keeps apart from the arithmetic ones.
namespace flag {
constexpr uint16_t kCarry = 0x0001;
constexpr uint16_t kParity = 0x0004;
constexpr uint16_t kAuxiliary = 0x0010;
constexpr uint16_t kZero = 0x0040;
constexpr uint16_t kSign = 0x0080;
constexpr uint16_t kTrap = 0x0100;
constexpr uint16_t kInterrupt = 0x0200;
constexpr uint16_t kDirection = 0x0400;
constexpr uint16_t kOverflow = 0x0800;
constexpr uint16_t kIopl = 0x3000;
constexpr uint16_t kNested = 0x4000;
constexpr uint16_t kArithmeticLow = 0x00D5;
constexpr uint16_t kSystem = kTrap | kInterrupt | kDirection | kIopl | kNested;
}  // namespace flag

// The processor's registers.
struct CpuState {
  uint16_t regs[9] = {};  // AX CX DX BX SP BP SI DI, then the zero word
  uint16_t ip = 0;
  uint8_t flags_lo = 0x02;  // FLAGS bits 0-7 (SF ZF AF PF CF and the fixed 1)
  uint8_t overflow = 0;     // OF
  uint16_t flags_sys = flag::kInterrupt;  // TF IF DF IOPL NT
  SegmentCache seg[4];
  bool protected_mode = false;
  uint8_t cpl = 0;
  // Set (through atomic_ref, from any thread) when the interpreter must look up from
  // its run at the next block: a stop request, or decoded code to drop.
  uint8_t attention = 0;
  DescriptorTableRegister gdt;

  uint16_t flags() const {
    return uint16_t(flags_lo | (overflow ? flag::kOverflow : 0) | flags_sys | 0x0002);
  }
  int direction() const { return flags_sys & flag::kDirection ? -1 : 1; }
};

}  // namespace vt::cpu
