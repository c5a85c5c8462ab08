#include "platform/devices/ega_adapter.h"

#include <cstring>

namespace vt {

EgaAdapter::EgaAdapter(AdapterKind kind, MonitorKind monitor, bool readable, MachineMemory& memory,
                       const MachineClock& clock)
    : VideoAdapter(kind, monitor, monitor == MonitorKind::kMonochrome, readable, memory, clock),
      planes_(readable),
      attributes_(readable) {}

void EgaAdapter::Attach(IoBus& io, MemoryBus& bus, const VideoPorts& ports, bool shared_bus) {
  VideoAdapter::Attach(io, bus, ports, shared_bus);
  planes_.Attach(io, ports.ega);
  attributes_.Attach(io, ports.ega);
  bus.Map(PlanarMemory::kBase, PlanarMemory::kBase + PlanarMemory::kPlaneSize, &planes_);
}

bool EgaAdapter::SupportsMode(uint8_t mode) const {
  if (monochrome_side()) return mode == 0x07 || mode == 0x0F;
  return mode <= 0x03 || mode == 0x0D || mode == 0x0E || mode == 0x10;
}

void EgaAdapter::SetMode(const VideoMode& mode, bool clear) {
  planes_.ResetRegisters();
  if (clear) planes_.Clear();
  attributes_.LoadDefaults(monochrome_side());
  VideoAdapter::SetMode(mode, clear);
}

uint8_t EgaAdapter::Status() {
  attributes_.ResetFlipFlop();
  return VideoAdapter::Status();
}

void EgaAdapter::ColourRgb(uint8_t colour, uint8_t rgb[3]) const {
  PaletteRgb(attributes_.Get(colour & 15), rgb);
}

void EgaAdapter::RenderGraphics(ScreenImage* image) const {
  const VideoMode* m = FindVideoMode(mode());
  if (!m || !m->planar) return;
  const uint8_t enable = attributes_.Get(AttributeController::kColourPlaneEnable) & 0x0F;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const uint32_t at = uint32_t(y) * m->bytes_per_line + uint32_t(x) / 8;
      const int bit = 7 - x % 8;
      uint8_t value = 0;
      for (int p = 0; p < 4; ++p) value |= uint8_t(((planes_.plane(p)[at] >> bit) & 1) << p);
      value &= enable;
      uint8_t* px = &image->rgb[(size_t(y) * image->width + x) * 3];
      if (monochrome_side()) {
        // Plane 0 is the video signal, plane 2 the intensity.
        const bool on = value & 1, bright = value & 4;
        std::memset(px, on ? (bright ? 255 : 170) : (bright ? 85 : 0), 3);
      } else {
        ColourRgb(value, px);
      }
    }
  }
}

}  // namespace vt
