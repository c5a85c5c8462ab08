#include "platform/cpu/cpu_fault.h"

namespace vt::cpu {

const char* FaultName(uint8_t vector) {
  switch (vector) {
    case CpuFault::kDivide: return "divide error";
    case CpuFault::kBound: return "bound range exceeded";
    case CpuFault::kInvalidOpcode: return "invalid opcode";
    case CpuFault::kNoCoprocessor: return "no coprocessor";
    case CpuFault::kSegmentNotPresent: return "segment not present";
    case CpuFault::kStack: return "stack fault";
    case CpuFault::kGeneralProtection: return "general protection fault";
    default: return "processor exception";
  }
}

}  // namespace vt::cpu
