#pragma once
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "children/intmix/mix_image.h"
#include "platform/cpu/cpu.h"
#include "platform/memory/far_ptr.h"

namespace vt {
class DosExtender;
class Machine;
}  // namespace vt

namespace vt::intmix {

// A processor exception inside the mix.
class MixFault : public std::runtime_error {
 public:
  explicit MixFault(const cpu::CpuFault& fault);
  const cpu::CpuFault& fault() const { return fault_; }

 private:
  cpu::CpuFault fault_;
};

// The mix placed in machine memory with a processor set up to run it: every code
// segment in a memory block of its own, the relocations filled in with the segments'
// values (real mode) or with selectors from the extender (protected mode), DS, ES and
// SS on the program's data segment and SP at the top of the stack there.
class LoadedMix {
 public:
  static constexpr uint16_t kStackBytes = 1024;
  // Size of a data segment that holds the program's variables, the mix's and a stack.
  static uint16_t DataBytes(const MixImage& image);

  // `extender` null: real mode.
  LoadedMix(Machine& machine, const MixImage& image, uint16_t data_segment, DosExtender* extender);
  ~LoadedMix();
  LoadedMix(const LoadedMix&) = delete;
  LoadedMix& operator=(const LoadedMix&) = delete;

  cpu::Cpu& cpu() { return cpu_; }
  const MixImage& image() const { return image_; }
  // The far address of a code symbol: CS value (segment or selector) and offset.
  FarProc Entry(uint16_t symbol) const;
  uint16_t data_value() const { return data_value_; }
  uint16_t data_segment() const { return data_segment_; }
  uint16_t stack_top() const { return stack_top_; }

  // Far-calls a code symbol with C-style arguments; a processor exception is thrown
  // as MixFault. Returns AX.
  uint16_t Call(uint16_t symbol, std::initializer_list<uint16_t> args);

 private:
  Machine& machine_;
  const MixImage& image_;
  cpu::Cpu cpu_;
  std::vector<uint16_t> blocks_;       // memory block of each code segment
  std::vector<uint16_t> code_values_;  // CS value of each code segment
  uint16_t data_segment_;
  uint16_t data_value_;
  uint16_t stack_top_;
};

}  // namespace vt::intmix
