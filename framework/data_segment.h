#pragma once
#include <cstdint>

#include "platform/machine.h"

namespace vt {

// Far address of a host pointer into machine memory: relative to the current data
// segment when it lies in it (as a program prints its own variables), else normalised.
inline FarPtr FarOfData(const void* host) {
  MachineMemory& mem = Machine::Current().memory();
  const uint32_t linear = mem.LinearOf(host);
  const uint32_t ds_base = uint32_t(Machine::ds()) * 16;
  if (Machine::ds() != 0 && linear >= ds_base && linear - ds_base < 0x10000)
    return FarPtr{uint16_t(linear - ds_base), Machine::ds()};
  return mem.FarOf(host);
}

// A program's globals: one struct placed at offset 0 of its data segment.
template <class T>
struct DataSegment {
  static_assert(sizeof(T) <= 0xFFF0, "a data segment holds at most 64 KiB");
  static T& Get() { return Machine::Current().memory().template at<T>(FarPtr{0, Machine::ds()}); }
  static FarPtr Far(const void* field) { return FarOfData(field); }
};

// Data segment that belongs to a code segment: programs and modules are laid out as
// one paragraph of code segment followed by their data.
constexpr uint16_t DataSegmentOfCode(uint16_t code_segment) { return uint16_t(code_segment + 1); }

// The prologue of a far entry: makes the entry's own data segment current.
class OwnDataSegment : public DataSegmentScope {
 public:
  OwnDataSegment() : DataSegmentScope(DataSegmentOfCode(CodeTable::CurrentSegment())) {}
};

}  // namespace vt
