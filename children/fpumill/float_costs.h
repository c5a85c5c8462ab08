#pragma once
// Period cost of one iteration of the floating-point mix: the code a period compiler made
// of it (each operation's operand loads, the operation or its library routine, the store
// of the result), on the coprocessor the model had (8087, 80187, 80287 at two thirds of
// the 80286's clock, 80387, the 80486's own unit) or on the run time's emulator of the
// 8087. docs/period-kernels.md derives the figures.
#include <cstdint>

#include "platform/runtime/float_support.h"
#include "platform/time/period_kernels.h"

namespace vt::fpumill {

inline constexpr ModelCycles kCoprocessorIteration{9753, 10718, 5255, 6301, 12005, 5039, 2292};
inline constexpr ModelCycles kEmulatedIteration{266810, 320168, 133846, 212142, 74161, 68392, 45640};
// The mix routine's call, prologue and epilogue: a pass of no iterations costs this.
inline constexpr ModelCycles kMixPassSetUp{125, 181, 115, 178, 66, 50, 19};

// One pass of `count` iterations (none for a count of 0 or below) on `unit`, before
// refresh.
constexpr uint64_t MixPassCycles(rt::FloatUnit unit, ProcessorModel::Kind kind, int16_t count) {
  const ModelCycles& iteration = unit == rt::FloatUnit::kCoprocessor ? kCoprocessorIteration : kEmulatedIteration;
  return kMixPassSetUp.On(kind) + (count > 0 ? uint64_t(count) * iteration.On(kind) : 0);
}

}  // namespace vt::fpumill
