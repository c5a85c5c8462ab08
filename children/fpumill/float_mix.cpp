#include "children/fpumill/float_mix.h"

#include <cmath>

namespace vt::fpumill {
namespace {

// Volatile, so that every iteration loads its operands from memory and no call to the
// math library is folded away.
volatile const double g_x = kMixX;
volatile const double g_y = kMixY;
volatile const double g_z = kMixZ;
volatile const float g_w = kMixW;

}  // namespace

void RunCoprocessorMix(int16_t count, volatile double& result) {
  for (int16_t n = count; n > 0; --n) {
    const double x = g_x, y = g_y, z = g_z;
    const double w = g_w;
    result = x + y;
    result = x - y;
    result = x * y;
    result = x / y;
    result = std::sqrt(x);
    result = std::log(x);
    result = std::exp(z);
    result = std::sin(x);
    result = std::sinh(w);
    result = std::asin(z);
  }
}

void EmulatedMix::Run(int16_t count, volatile uint64_t& result) {
  for (int16_t n = count; n > 0; --n) {
    const uint64_t x = kX, y = kY, z = kZ;
    const uint64_t w = SoftFloatUnit::Widen(kW);
    result = unit_.Add(x, y);
    result = unit_.Sub(x, y);
    result = unit_.Mul(x, y);
    result = unit_.Div(x, y);
    result = unit_.Sqrt(x);
    result = unit_.Log(x);
    result = unit_.Exp(z);
    result = unit_.Sin(x);
    result = unit_.Sinh(w);
    result = unit_.Asin(z);
  }
}

}  // namespace vt::fpumill
