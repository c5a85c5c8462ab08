#pragma once
#include <atomic>
#include <cstdint>

#include "platform/devices/io_bus.h"

namespace vt {

// One 8259A interrupt controller as programs reach it: the initialisation sequence
// (ICW1 on the command port, then ICW2 with the vector base, ICW3 when cascaded, ICW4
// when ICW1 asks for it, on the data port), the mask register (OCW1 on the data port),
// end-of-interrupt and other commands (OCW2, OCW3: accepted, no effect).
class InterruptController {
 public:
  InterruptController(uint8_t base, uint8_t mask) : base_(base), mask_(mask) {}
  void Command(uint8_t value);
  void Data(uint8_t value);
  // The command port at the block's first port, the data port at the second.
  void Attach(IoBus& bus, const PortBlock& ports);
  uint8_t mask() const { return mask_.load(); }
  uint8_t base() const { return base_.load(); }
  void set_base(uint8_t base) { base_ = uint8_t(base & 0xF8); }

 private:
  // What the next data byte is: the mask, or the word of the initialisation sequence.
  enum class Next : uint8_t { kMask, kIcw2, kIcw3, kIcw4 };
  std::atomic<uint8_t> base_;
  std::atomic<uint8_t> mask_;
  Next next_ = Next::kMask;
  bool cascaded_ = false;
  bool wants_icw4_ = false;
};

// The two controllers of an AT, master at 20h/21h (IRQ 0-7) and slave at A0h/A1h
// (IRQ 8-15). An interrupt goes to the vector its controller's base programs: the BIOS
// sets 08h and 70h at start and after a reset, INT 15h function 89h moves them.
class Pic {
 public:
  void Attach(IoBus& bus, const PortBlock& master, const PortBlock& slave) {
    master_.Attach(bus, master);
    slave_.Attach(bus, slave);
  }
  bool Irq0Masked() const { return master_.mask() & 1; }
  // The vector the timer's interrupt (IRQ0) goes to.
  uint8_t Irq0Vector() const { return master_.base(); }
  // The BIOS programs both controllers' vector bases.
  void SetVectorBases(uint8_t master, uint8_t slave) {
    master_.set_base(master);
    slave_.set_base(slave);
  }
  uint8_t master_base() const { return master_.base(); }
  uint8_t slave_base() const { return slave_.base(); }

 private:
  InterruptController master_{0x08, 0xB8};
  InterruptController slave_{0x70, 0x9D};
};

}  // namespace vt
