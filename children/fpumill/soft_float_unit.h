#pragma once
#include <mpfr.h>

#include <cstdint>

namespace vt::fpumill {

// The run time's floating-point emulation: double-precision operations on numbers kept
// in memory as IEEE 754 bit patterns, computed in software (MPFR at 53 bits, exponent
// range and subnormals of a double), correctly rounded to nearest. No floating-point
// instruction takes part: operands are unpacked and results packed with integer
// operations only.
class SoftFloatUnit {
 public:
  SoftFloatUnit();
  ~SoftFloatUnit();
  SoftFloatUnit(const SoftFloatUnit&) = delete;
  SoftFloatUnit& operator=(const SoftFloatUnit&) = delete;

  uint64_t Add(uint64_t a, uint64_t b) { return Binary(mpfr_add, a, b); }
  uint64_t Sub(uint64_t a, uint64_t b) { return Binary(mpfr_sub, a, b); }
  uint64_t Mul(uint64_t a, uint64_t b) { return Binary(mpfr_mul, a, b); }
  uint64_t Div(uint64_t a, uint64_t b) { return Binary(mpfr_div, a, b); }
  uint64_t Sqrt(uint64_t a) { return Unary(mpfr_sqrt, a); }
  uint64_t Log(uint64_t a) { return Unary(mpfr_log, a); }
  uint64_t Exp(uint64_t a) { return Unary(mpfr_exp, a); }
  uint64_t Sin(uint64_t a) { return Unary(mpfr_sin, a); }
  uint64_t Sinh(uint64_t a) { return Unary(mpfr_sinh, a); }
  uint64_t Asin(uint64_t a) { return Unary(mpfr_asin, a); }

  // A single-precision bit pattern widened to double precision.
  static uint64_t Widen(uint32_t single);

 private:
  using BinaryOp = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
  using UnaryOp = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

  uint64_t Binary(BinaryOp op, uint64_t a, uint64_t b) {
    Load(a_, a);
    Load(b_, b);
    return Store(op(r_, a_, b_, MPFR_RNDN));
  }
  uint64_t Unary(UnaryOp op, uint64_t a) {
    Load(a_, a);
    return Store(op(r_, a_, MPFR_RNDN));
  }
  static void Load(mpfr_ptr dst, uint64_t bits);
  uint64_t Store(int ternary);

  mpfr_t a_, b_, r_;
  mpfr_exp_t saved_emin_, saved_emax_;
};

}  // namespace vt::fpumill
