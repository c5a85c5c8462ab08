#pragma once
#include <cstdint>
#include <stdexcept>

#include "platform/cpu/descriptor.h"
#include "platform/cpu/processor_model.h"

namespace vt {

class Machine;

// The processor's protection state while native code runs in 16-bit protected mode
// (entered through INT 15h function 89h): the machine status word, the descriptor and
// interrupt table registers, and the checked translation of selector:offset through
// the caller's descriptor table. A violation, or the profile fault "pm.exception"
// (counted at every access through a selector), raises a processor exception through
// the caller's interrupt table: the gate's handler is resolved through the gate's
// code descriptor and far-called, and must leave the way its kernel decides (it never
// returns to the faulting access). A gate that cannot be used shuts the processor down.
class NativeProtectedMode {
 public:
  // What a shut-down processor (an exception without a usable gate) throws.
  struct Shutdown : std::runtime_error {
    explicit Shutdown(const std::string& why) : std::runtime_error("processor shutdown: " + why) {}
  };

  NativeProtectedMode(Machine& machine, ProcessorModel model, bool virtual_8086)
      : machine_(machine), model_(model), virtual_8086_(virtual_8086) {}

  // SMSW: bit 0 shows protection enabled in protected mode and under a virtual-8086
  // monitor (a memory manager is loaded).
  uint16_t Smsw() const;
  bool protected_mode() const { return protected_; }

  // Protected mode with these tables (what INT 15h function 89h does last).
  void Enter(uint32_t gdt_base, uint16_t gdt_limit, uint32_t idt_base, uint16_t idt_limit);
  // LIDT.
  void LoadIdt(uint32_t base, uint16_t limit);
  // MOV CR0 with bit 0 clear: back to real mode (80386 and later only).
  void ClearProtectionEnable();
  // The processor's reset: real mode, the real-mode interrupt table.
  void Reset();

  // Linear address of `length` bytes at selector:offset, checked against the selector's
  // descriptor (present code or data segment, inside its limit); through the A20 gate.
  uint32_t Linear(uint16_t selector, uint32_t offset, uint32_t length);
  // Raises processor exception `vector` (13: general protection).
  [[noreturn]] void Raise(uint8_t vector);

 private:
  bool Lookup(uint16_t selector, cpu::SegmentDescriptor* d);
  uint32_t BaseOf(const cpu::SegmentDescriptor& d) const;

  Machine& machine_;
  ProcessorModel model_;
  bool virtual_8086_;
  bool protected_ = false;
  uint32_t gdt_base_ = 0;
  uint16_t gdt_limit_ = 0;
  uint32_t idt_base_ = 0;
  uint16_t idt_limit_ = 0x03FF;
};

}  // namespace vt
