#pragma once
#include <array>
#include <cstdint>

#include "platform/devices/io_bus.h"

namespace vt {

// The EGA/VGA attribute controller at 3C0h/3C1h: an index/data flip-flop on one port (a
// read of the status port sets it back to index), the 16 palette registers that map
// a pixel or text colour to a 6-bit colour, mode control and colour select.
class AttributeController {
 public:
  enum Reg : uint8_t { kModeControl = 0x10, kColourPlaneEnable = 0x12, kColourSelect = 0x14 };
  explicit AttributeController(bool readable) : readable_(readable) {}
  // At offsets 0 and 1 of the block of the EGA's registers (3C0h-3CFh).
  void Attach(IoBus& bus, const PortBlock& ports);
  void ResetFlipFlop() { expect_index_ = true; }
  // The palette of a BIOS mode: the 16 colours of a colour display, or monochrome.
  void LoadDefaults(bool monochrome);
  uint8_t Get(uint8_t index) const { return regs_[index % kRegisters]; }

 private:
  static constexpr int kRegisters = 21;
  bool readable_;
  bool expect_index_ = true;
  uint8_t index_ = 0;
  std::array<uint8_t, kRegisters> regs_{};
};

// The VGA's colour lookup table (3C6h mask, 3C7h read index, 3C8h write index, 3C9h
// data): 256 entries of 6-bit red, green and blue, read and written three bytes at a time.
class VgaDac {
 public:
  // At offsets 6-9 of the block of the EGA's registers (3C0h-3CFh).
  void Attach(IoBus& bus, const PortBlock& ports);
  // The BIOS default: entries 0-63 the 64 colours of the EGA.
  void LoadDefaults();
  const uint8_t* Entry(uint8_t index) const { return table_[index].data(); }
  uint8_t mask() const { return mask_; }

 private:
  std::array<std::array<uint8_t, 3>, 256> table_{};
  uint8_t mask_ = 0xFF;
  uint8_t read_index_ = 0, write_index_ = 0;
  int read_component_ = 0, write_component_ = 0;
};

// RGB (0-255) of a 6-bit EGA colour rgbRGB.
void EgaColourRgb(uint8_t colour, uint8_t rgb[3]);

}  // namespace vt
