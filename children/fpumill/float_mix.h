#pragma once
#include <bit>
#include <cstdint>

#include "children/fpumill/soft_float_unit.h"

namespace vt::fpumill {

// Operands of the mix, reloaded at the start of every iteration. w is kept in single
// precision and widened.
constexpr double kMixX = 1234.56789;
constexpr double kMixY = 9876.54321;
constexpr double kMixZ = 0.123456789;
constexpr float kMixW = 700.0f;

// `count` iterations of the mix (none when count <= 0): x + y, x - y, x * y, x / y,
// sqrt(x), log(x), exp(z), sin(x), sinh(w), asin(z), each result stored over the last.
// On the coprocessor: the host's double arithmetic and math library.
void RunCoprocessorMix(int16_t count, volatile double& result);

// The same mix on the emulator.
class EmulatedMix {
 public:
  // `result` holds the double's bit pattern, as the emulator stores it.
  void Run(int16_t count, volatile uint64_t& result);

 private:
  static constexpr uint64_t kX = std::bit_cast<uint64_t>(kMixX);
  static constexpr uint64_t kY = std::bit_cast<uint64_t>(kMixY);
  static constexpr uint64_t kZ = std::bit_cast<uint64_t>(kMixZ);
  static constexpr uint32_t kW = std::bit_cast<uint32_t>(kMixW);

  SoftFloatUnit unit_;
};

}  // namespace vt::fpumill
