#include "platform/devices/attribute_controller.h"

namespace vt {

void AttributeController::Attach(IoBus& bus, const PortBlock& ports) {
  bus.Claim(ports, 0x0, 0x0, [this](uint16_t) { return readable_ ? index_ : uint8_t(0xFF); },
            [this](uint16_t, uint8_t v) {
              if (expect_index_) {
                index_ = v & 0x3F;
              } else if ((index_ & 0x1F) < kRegisters) {
                regs_[index_ & 0x1F] = v;
              }
              expect_index_ = !expect_index_;
            });
  bus.Claim(ports, 0x1, 0x1, [this](uint16_t) {
        return readable_ && (index_ & 0x1F) < kRegisters ? regs_[index_ & 0x1F] : uint8_t(0xFF);
      },
      [](uint16_t, uint8_t) {});
}

void AttributeController::LoadDefaults(bool monochrome) {
  static constexpr uint8_t kColour[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                          0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  // Monochrome: video on the secondary green bit, intensity on the primary.
  static constexpr uint8_t kMono[16] = {0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08,
                                        0x10, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18};
  for (int i = 0; i < 16; ++i) regs_[i] = monochrome ? kMono[i] : kColour[i];
  regs_[kModeControl] = monochrome ? 0x0B : 0x01;
  regs_[kColourPlaneEnable] = 0x0F;
  regs_[kColourSelect] = 0;
  expect_index_ = true;
}

void VgaDac::Attach(IoBus& bus, const PortBlock& ports) {
  bus.Claim(ports, 0x6, 0x6, [this](uint16_t) { return mask_; }, [this](uint16_t, uint8_t v) { mask_ = v; });
  bus.Claim(ports, 0x7, 0x7, [](uint16_t) { return uint8_t(0); },
            [this](uint16_t, uint8_t v) { read_index_ = v, read_component_ = 0; });
  bus.Claim(ports, 0x8, 0x8, [this](uint16_t) { return write_index_; },
            [this](uint16_t, uint8_t v) { write_index_ = v, write_component_ = 0; });
  bus.Claim(ports, 0x9, 0x9,
            [this](uint16_t) {
              const uint8_t v = table_[read_index_][read_component_];
              if (++read_component_ == 3) read_component_ = 0, ++read_index_;
              return v;
            },
            [this](uint16_t, uint8_t v) {
              table_[write_index_][write_component_] = v & 0x3F;
              if (++write_component_ == 3) write_component_ = 0, ++write_index_;
            });
}

void VgaDac::LoadDefaults() {
  for (int i = 0; i < 256; ++i) {
    uint8_t rgb[3];
    EgaColourRgb(uint8_t(i & 0x3F), rgb);
    for (int c = 0; c < 3; ++c) table_[i][c] = i < 64 ? uint8_t(rgb[c] * 63 / 255) : 0;
  }
  mask_ = 0xFF;
}

void EgaColourRgb(uint8_t colour, uint8_t rgb[3]) {
  // Bits 2, 1, 0: primary red, green, blue (2/3); bits 5, 4, 3: secondary (1/3).
  for (int c = 0; c < 3; ++c) {
    const int primary = colour >> (2 - c) & 1, secondary = colour >> (5 - c) & 1;
    rgb[c] = uint8_t(primary * 170 + secondary * 85);
  }
}

}  // namespace vt
