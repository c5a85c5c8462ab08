#pragma once
#include <cstdint>
#include <optional>

#include "platform/cpu/cpu_state.h"
#include "platform/memory/far_ptr.h"

namespace vt {

class Machine;
namespace cpu {
class Cpu;
}

// The 16-bit DOS extender a protected-mode program runs under: a descriptor table in
// machine memory, selectors for the program's own segments, and the two calls of its
// API the integer mix programs rely on. Descriptors are made at privilege 0.
class DosExtender {
 public:
  // Result codes of the API calls.
  static constexpr uint16_t kOk = 0;
  static constexpr uint16_t kNoDescriptor = 8;       // descriptor table full
  static constexpr uint16_t kInvalidParameter = 87;  // a length of 0 or above 64 KiB
  // Limit of the BIOS data segment's descriptor: 0040:0000 to 0040:02FF.
  static constexpr uint16_t kBiosDataLimit = 0x02FF;
  static constexpr uint16_t kDescriptors = 64;

  explicit DosExtender(Machine& machine);
  ~DosExtender();
  DosExtender(const DosExtender&) = delete;
  DosExtender& operator=(const DosExtender&) = delete;

  // DOSGETBIOSSEG: a data selector for the BIOS data segment, stored as a word at
  // `selector_variable`.
  uint16_t DosGetBiosSeg(FarPtr selector_variable);
  // DOSMAPREALSEG: a data selector for `length` bytes from real-mode paragraph
  // `segment` on, stored at `selector_variable`.
  uint16_t DosMapRealSeg(uint16_t segment, uint32_t length, FarPtr selector_variable);

  // Selectors for the program's own segments (nullopt when the table is full).
  std::optional<uint16_t> CodeSelector(uint32_t base, uint16_t limit);
  std::optional<uint16_t> DataSelector(uint32_t base, uint16_t limit);

  // Puts the processor into protected mode on this extender's descriptor table.
  void Enter(cpu::Cpu& processor) const;

  // Linear address of `size` bytes at selector:offset, or nullopt where the processor
  // would fault (a selector that is not a present data segment of this table, or an
  // access outside its limit).
  std::optional<uint32_t> Linear(uint16_t selector, uint16_t offset, uint16_t size, bool write) const;

 private:
  std::optional<uint16_t> Allocate(uint32_t base, uint16_t limit, uint8_t access);
  uint16_t Store(std::optional<uint16_t> selector, FarPtr selector_variable);

  Machine& machine_;
  uint16_t table_segment_ = 0;
  uint16_t used_ = 1;  // descriptor 0 is the null descriptor
};

}  // namespace vt
