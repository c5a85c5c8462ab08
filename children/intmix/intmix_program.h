#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "children/intmix/loaded_mix.h"
#include "children/intmix/mix_image.h"
#include "children/intmix/mix_variant.h"
#include "platform/memory/far_ptr.h"

namespace vt {
class DosExtender;
class Machine;
}  // namespace vt

namespace vt::intmix {

// The program's variables, at offset 0 of its data segment (the mix's follow them).
#pragma pack(push, 1)
struct IntmixGlobals {
  FarPtr tick_pointer;    // BIOS tick count: 0040:006C, or the BIOS selector:006C
  FarPtr result_pointer;  // the result block: segment:offset, or its selector:offset
  int32_t start;
  int32_t end;
  uint32_t count;         // timed units completed
  uint16_t bios_selector;
  uint16_t block_selector;
};
#pragma pack(pop)

// One of the four integer mix programs: it times SmallMix (49152 passes a unit) or
// MixDriver (300 iterations a unit) for 182 ticks and writes the rate into the result
// block whose address argument 1 gives.
class IntmixProgram {
 public:
  static constexpr int16_t kDuration = 182;
  static constexpr uint32_t kMarker = 0xFAFAFAFA;
  static constexpr uint32_t kMappedLength = 208;  // 200 bytes rounded up to 16
  static constexpr uint16_t kSmallMixPasses = 49152;
  static constexpr uint16_t kMixDriverIterations = 300;

  // On `machine`, with the program's data segment (at least LoadedMix::DataBytes).
  IntmixProgram(Machine& machine, MixVariant variant, const MixImage& image, uint16_t data_segment);
  ~IntmixProgram();

  // The whole program for a command line; returns the exit code.
  int Run(int argc, const char* const* argv);

  // Steps 1-2: the tick pointer; in protected mode DOSGETBIOSSEG's result code.
  uint16_t SetTickPointer();
  // Steps 3-4: the result pointer for the block at `address` (segment in the high
  // word); in protected mode DOSMAPREALSEG's result code.
  uint16_t SetResultPointer(uint32_t address);
  // 32 bits through the result pointer; false where the processor would fault (a
  // protected-mode offset past the mapping).
  bool WriteResult(uint64_t value);

  // The program's routines (pointers into its data segment).
  void ReadTicks(FarPtr variable);
  int16_t TimeIsUp(FarPtr start, int16_t duration);
  uint16_t StackWordOdd();
  void CallMixDirect(uint16_t passes);
  void CallMixPadded(uint16_t dummy, uint16_t passes);
  // Step 7.1: one timed unit, entered with the stack pointer a multiple of 4.
  void RunUnit();

  // Steps 6-8 with `unit` as the timed unit: start, count and end in the globals.
  template <class Unit>
  void TimeUnits(int16_t duration, Unit&& unit) {
    IntmixGlobals& g = globals();
    const FarPtr start = Global(offsetof(IntmixGlobals, start));
    ReadTicks(start);
    g.count = 0;
    while (!TimeIsUp(start, duration)) {
      unit();
      ++g.count;
    }
    ReadTicks(Global(offsetof(IntmixGlobals, end)));
  }
  // Steps 9-10.
  uint64_t Score();

  IntmixGlobals& globals();
  LoadedMix& mix() { return *mix_; }
  MixVariant variant() const { return variant_; }

 private:
  FarPtr Global(size_t offset) const { return FarPtr{uint16_t(offset), data_segment_}; }
  uint32_t TickCount();

  Machine& machine_;
  MixVariant variant_;
  uint16_t data_segment_;
  std::unique_ptr<DosExtender> extender_;
  std::unique_ptr<LoadedMix> mix_;
};

}  // namespace vt::intmix
