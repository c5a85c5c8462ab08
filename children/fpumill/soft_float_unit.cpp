#include "children/fpumill/soft_float_unit.h"

namespace vt::fpumill {
namespace {

static_assert(sizeof(mp_limb_t) == 8, "one 64-bit limb holds a 53-bit significand");

constexpr int kPrecision = 53;
constexpr uint64_t kSignBit = uint64_t(1) << 63;
constexpr uint64_t kFractionMask = (uint64_t(1) << 52) - 1;
constexpr uint64_t kHiddenBit = uint64_t(1) << 52;
constexpr uint32_t kMaxBiased = 0x7FF;
// Exponent range of a double in MPFR's convention (value = 0.1xxx * 2^e), subnormals
// included.
constexpr mpfr_exp_t kEmin = -1073;
constexpr mpfr_exp_t kEmax = 1024;

}  // namespace

SoftFloatUnit::SoftFloatUnit() : saved_emin_(mpfr_get_emin()), saved_emax_(mpfr_get_emax()) {
  mpfr_set_emin(kEmin);
  mpfr_set_emax(kEmax);
  mpfr_init2(a_, kPrecision);
  mpfr_init2(b_, kPrecision);
  mpfr_init2(r_, kPrecision);
}

SoftFloatUnit::~SoftFloatUnit() {
  mpfr_clear(a_);
  mpfr_clear(b_);
  mpfr_clear(r_);
  mpfr_set_emin(saved_emin_);
  mpfr_set_emax(saved_emax_);
}

void SoftFloatUnit::Load(mpfr_ptr dst, uint64_t bits) {
  const bool negative = (bits & kSignBit) != 0;
  const uint32_t biased = uint32_t(bits >> 52) & kMaxBiased;
  const uint64_t fraction = bits & kFractionMask;
  if (biased == kMaxBiased) {
    if (fraction != 0)
      mpfr_set_nan(dst);
    else
      mpfr_set_inf(dst, negative ? -1 : 1);
    return;
  }
  if (biased == 0 && fraction == 0) {
    mpfr_set_zero(dst, negative ? -1 : 1);
    return;
  }
  const uint64_t significand = biased ? (fraction | kHiddenBit) : fraction;
  const long exponent = long(biased ? biased : 1) - 1075;
  mpfr_set_ui_2exp(dst, significand, exponent, MPFR_RNDN);
  if (negative) mpfr_neg(dst, dst, MPFR_RNDN);
}

uint64_t SoftFloatUnit::Store(int ternary) {
  mpfr_subnormalize(r_, ternary, MPFR_RNDN);
  if (mpfr_nan_p(r_)) return 0x7FF8000000000000ull;
  const uint64_t sign = mpfr_signbit(r_) ? kSignBit : 0;
  if (mpfr_inf_p(r_)) return sign | uint64_t(kMaxBiased) << 52;
  if (mpfr_zero_p(r_)) return sign;
  const mp_limb_t limb = *static_cast<const mp_limb_t*>(mpfr_custom_get_significand(r_));
  const uint64_t significand = limb >> (64 - kPrecision);
  const long biased = long(mpfr_get_exp(r_)) + 1022;
  if (biased >= 1) return sign | uint64_t(biased) << 52 | (significand & kFractionMask);
  return sign | significand >> (1 - biased);
}

uint64_t SoftFloatUnit::Widen(uint32_t single) {
  const uint64_t sign = uint64_t(single & 0x80000000u) << 32;
  const uint32_t biased = (single >> 23) & 0xFF;
  uint64_t fraction = single & 0x7FFFFFu;
  if (biased == 0xFF) return sign | uint64_t(kMaxBiased) << 52 | fraction << 29;
  if (biased == 0) {
    if (fraction == 0) return sign;
    // A subnormal single is a normal double: shift its leading one to the hidden bit.
    int exponent = 1 - 127;
    while ((fraction & 0x800000u) == 0) {
      fraction <<= 1;
      --exponent;
    }
    return sign | uint64_t(exponent + 1023) << 52 | (fraction & 0x7FFFFFu) << 29;
  }
  return sign | uint64_t(biased - 127 + 1023) << 52 | fraction << 29;
}

}  // namespace vt::fpumill
