#pragma once
// Period cost of code the host runs on the machine's behalf (the processor module's
// kernels, the floating-point mix): the cycles a unit of that code takes on each
// processor model, and the memory's share on top. docs/period-kernels.md derives every
// figure.
#include <cstdint>

#include "platform/cpu/processor_model.h"

namespace vt {

// Cycles of one unit of modelled code per model. The 8-bit-bus parts have their own
// column; the NEC V30 takes the 80186's, the V20 the 80188's.
struct ModelCycles {
  uint32_t i8086, i8088, i80186, i80188, i80286, i80386, i80486;

  constexpr uint32_t On(ProcessorModel::Kind kind) const {
    switch (kind) {
      case ProcessorModel::k8086: return i8086;
      case ProcessorModel::k8088: return i8088;
      case ProcessorModel::kV30:
      case ProcessorModel::k80186: return i80186;
      case ProcessorModel::kV20:
      case ProcessorModel::k80188: return i80188;
      case ProcessorModel::k80286: return i80286;
      case ProcessorModel::k80386: return i80386;
      case ProcessorModel::k80486: return i80486;
    }
    return i80486;
  }
};

}  // namespace vt
