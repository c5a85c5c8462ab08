#pragma once
#include <cstdint>

namespace vt::cpu {

// A processor exception raised by guest code. The interpreter stops at the faulting
// instruction (CS:IP point at it) and reports the fault to its caller.
struct CpuFault {
  static constexpr uint8_t kDivide = 0;
  static constexpr uint8_t kBound = 5;
  static constexpr uint8_t kInvalidOpcode = 6;
  static constexpr uint8_t kNoCoprocessor = 7;
  static constexpr uint8_t kSegmentNotPresent = 11;
  static constexpr uint8_t kStack = 12;
  static constexpr uint8_t kGeneralProtection = 13;

  uint8_t vector = 0;
  uint16_t error_code = 0;
  uint16_t cs = 0;
  uint16_t ip = 0;
};

// "general protection fault" and the like.
const char* FaultName(uint8_t vector);

}  // namespace vt::cpu
