#pragma once
#include <cstdint>

// Arithmetic of the interpreter with the processor's own flag results: each operation
// runs as the same x86 instruction on the host, whose flags (SF ZF AF PF CF through
// LAHF, OF through SETO) are the guest's. `lo` holds FLAGS bits 0-7, `of` the
// overflow flag.
#if !defined(__x86_64__)
#error "the interpreter's arithmetic needs an x86-64 host"
#endif

namespace vt::cpu::alu {

enum Op : int { kAdd, kOr, kAdc, kSbb, kAnd, kSub, kXor, kCmp };
enum ShiftOp : int { kRol, kRor, kRcl, kRcr, kShl, kShr, kSal, kSar, kSetMinusOne };
// kSetMinusOne: the 8086's reg field 6 (SETMO): all ones for a count other than 0, CF OF
// AF clear, SF ZF PF of the result.

constexpr uint8_t kCarry = 0x01;
constexpr uint8_t kParity = 0x04;
constexpr uint8_t kSign = 0x80;

#define VT_ALU_ASM(suffix, insn, mod)                                                  \
  asm(insn suffix " %" mod "[b], %" mod "[a]\n\tlahf\n\tseto %[o]"                  \
      : [a] "+r"(a), "=&a"(ah), [o] "=&r"(o)                                       \
      : [b] "r"(b)                                                                 \
      : "cc")
// ADC and SBB take the guest's carry into the host's first.
#define VT_ALU_CARRY_ASM(suffix, insn, mod)                                              \
  asm("btl $0, %k[cf]\n\t" insn suffix " %" mod "[b], %" mod "[a]\n\tlahf\n\tseto %[o]" \
      : [a] "+r"(a), "=&a"(ah), [o] "=&r"(o)                                       \
      : [b] "r"(b), [cf] "r"(uint32_t(lo))                                         \
      : "cc")

// a op b for the eight ALU operations (CMP leaves a as it was).
template <int kOp>
inline uint8_t Alu8(uint8_t& lo, uint8_t& of, uint8_t a, uint8_t b) {
  uint32_t ah;
  uint8_t o;
  if constexpr (kOp == kAdd) VT_ALU_ASM("b", "add", "b");
  if constexpr (kOp == kOr) VT_ALU_ASM("b", "or", "b");
  if constexpr (kOp == kAdc) VT_ALU_CARRY_ASM("b", "adc", "b");
  if constexpr (kOp == kSbb) VT_ALU_CARRY_ASM("b", "sbb", "b");
  if constexpr (kOp == kAnd) VT_ALU_ASM("b", "and", "b");
  if constexpr (kOp == kSub) VT_ALU_ASM("b", "sub", "b");
  if constexpr (kOp == kXor) VT_ALU_ASM("b", "xor", "b");
  if constexpr (kOp == kCmp) VT_ALU_ASM("b", "cmp", "b");
  lo = uint8_t(ah >> 8);
  of = o;
  return a;
}

template <int kOp>
inline uint16_t Alu16(uint8_t& lo, uint8_t& of, uint16_t a, uint16_t b) {
  uint32_t ah;
  uint8_t o;
  if constexpr (kOp == kAdd) VT_ALU_ASM("w", "add", "w");
  if constexpr (kOp == kOr) VT_ALU_ASM("w", "or", "w");
  if constexpr (kOp == kAdc) VT_ALU_CARRY_ASM("w", "adc", "w");
  if constexpr (kOp == kSbb) VT_ALU_CARRY_ASM("w", "sbb", "w");
  if constexpr (kOp == kAnd) VT_ALU_ASM("w", "and", "w");
  if constexpr (kOp == kSub) VT_ALU_ASM("w", "sub", "w");
  if constexpr (kOp == kXor) VT_ALU_ASM("w", "xor", "w");
  if constexpr (kOp == kCmp) VT_ALU_ASM("w", "cmp", "w");
  lo = uint8_t(ah >> 8);
  of = o;
  return a;
}
#undef VT_ALU_ASM
#undef VT_ALU_CARRY_ASM

// Unary operations: the flags of the same host instruction. INC and DEC keep CF.
#define VT_ALU_UNARY(name, insn, suffix, mod, type, keep_carry)                      \
  inline type name(uint8_t& lo, uint8_t& of, type a) {                             \
    uint32_t ah;                                                                   \
    uint8_t o;                                                                     \
    asm(insn suffix " %" mod "[a]\n\tlahf\n\tseto %[o]"                            \
        : [a] "+r"(a), "=&a"(ah), [o] "=&r"(o)                                     \
        :                                                                          \
        : "cc");                                                                   \
    lo = keep_carry ? uint8_t((uint8_t(ah >> 8) & ~kCarry) | (lo & kCarry)) : uint8_t(ah >> 8); \
    of = o;                                                                        \
    return a;                                                                      \
  }
VT_ALU_UNARY(Inc8, "inc", "b", "b", uint8_t, true)
VT_ALU_UNARY(Inc16, "inc", "w", "w", uint16_t, true)
VT_ALU_UNARY(Dec8, "dec", "b", "b", uint8_t, true)
VT_ALU_UNARY(Dec16, "dec", "w", "w", uint16_t, true)
VT_ALU_UNARY(Neg8, "neg", "b", "b", uint8_t, false)
VT_ALU_UNARY(Neg16, "neg", "w", "w", uint16_t, false)
#undef VT_ALU_UNARY

// Shifts and rotates by `count` (taken modulo 32, as from the 80186 on). A count of 0
// changes nothing; rotates change only CF and OF.
#define VT_SHIFT_CASE(n, carry_in, insn, suffix, mod)                                  \
  case n:                                                                          \
    asm(carry_in insn suffix " %%cl, %" mod "[v]\n\tlahf\n\tseto %[o]"            \
        : [v] "+r"(v), "=&a"(ah), [o] "=&r"(o)                                     \
        : "c"(count), [cf] "r"(uint32_t(lo))                                       \
        : "cc");                                                                   \
    break;
#define VT_SHIFT(name, type, suffix, mod)                                            \
  inline type name(int op, uint8_t& lo, uint8_t& of, type v, uint8_t count) {      \
    count &= 31;                                                                   \
    if (count == 0) return v;                                                      \
    uint32_t ah;                                                                   \
    uint8_t o;                                                                     \
    switch (op) {                                                                  \
      case kSetMinusOne:                                                           \
        lo = uint8_t(kSign | kParity | 0x02);                                      \
        of = 0;                                                                    \
        return type(~type(0));                                                     \
      VT_SHIFT_CASE(kRol, "", "rol", suffix, mod)                                      \
      VT_SHIFT_CASE(kRor, "", "ror", suffix, mod)                                      \
      VT_SHIFT_CASE(kRcl, "btl $0, %k[cf]\n\t", "rcl", suffix, mod)                                      \
      VT_SHIFT_CASE(kRcr, "btl $0, %k[cf]\n\t", "rcr", suffix, mod)                                      \
      VT_SHIFT_CASE(kShr, "", "shr", suffix, mod)                                      \
      VT_SHIFT_CASE(kSar, "", "sar", suffix, mod)                                      \
      default:                                                                     \
        VT_SHIFT_CASE(kShl, "", "shl", suffix, mod)                                    \
    }                                                                              \
    lo = op < kShl ? uint8_t((lo & ~kCarry) | ((ah >> 8) & kCarry)) : uint8_t(ah >> 8); \
    of = o;                                                                        \
    return v;                                                                      \
  }
VT_SHIFT(Shift8, uint8_t, "b", "b")
VT_SHIFT(Shift16, uint16_t, "w", "w")
#undef VT_SHIFT
#undef VT_SHIFT_CASE

// A shift by all of `count` (the 8086 family): below 32 as the host shifts; from 32 on
// one bit at a time, as the 8086's microcode loops, with the flags of the last step.
inline uint8_t ShiftAll8(int op, uint8_t& lo, uint8_t& of, uint8_t v, uint8_t count) {
  if (count < 32) return Shift8(op, lo, of, v, count);
  for (unsigned i = 0; i < count; ++i) v = Shift8(op, lo, of, v, 1);
  return v;
}
inline uint16_t ShiftAll16(int op, uint8_t& lo, uint8_t& of, uint16_t v, uint8_t count) {
  if (count < 32) return Shift16(op, lo, of, v, count);
  for (unsigned i = 0; i < count; ++i) v = Shift16(op, lo, of, v, 1);
  return v;
}

}  // namespace vt::cpu::alu
