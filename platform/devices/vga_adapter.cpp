#include "platform/devices/vga_adapter.h"

namespace vt {

void VgaAdapter::Attach(IoBus& io, MemoryBus& bus, const VideoPorts& ports, bool shared_bus) {
  EgaAdapter::Attach(io, bus, ports, shared_bus);
  dac_.Attach(io, ports.ega);
}

bool VgaAdapter::SupportsMode(uint8_t mode) const {
  if (monochrome_side()) return mode == 0x07 || mode == 0x0F;
  return mode <= 0x03 || (mode >= 0x0D && mode <= 0x12 && mode != 0x0F);
}

void VgaAdapter::SetMode(const VideoMode& mode, bool clear) {
  dac_.LoadDefaults();
  EgaAdapter::SetMode(mode, clear);
}

void VgaAdapter::PaletteRgb(uint8_t value, uint8_t rgb[3]) const {
  const uint8_t select = attributes().Get(AttributeController::kColourSelect);
  const uint8_t index = uint8_t(((value & 0x3F) | (select & 0x0C) << 4) & dac_.mask());
  const uint8_t* e = dac_.Entry(index);
  for (int c = 0; c < 3; ++c) rgb[c] = uint8_t(e[c] * 255 / 63);
}

}  // namespace vt
