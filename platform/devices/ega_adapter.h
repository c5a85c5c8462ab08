#pragma once
#include "platform/devices/attribute_controller.h"
#include "platform/devices/planar_memory.h"
#include "platform/devices/video_adapter.h"

namespace vt {

// The EGA: planar memory at A0000h with its sequencer and graphics controller, the
// attribute controller, the CRTC and text memory on the side its monitor gives
// (monochrome display: 3B4h and B0000h, modes 07h and 0Fh; colour or enhanced
// display: 3D4h and B8000h). Its registers are write-only.
class EgaAdapter : public VideoAdapter {
 public:
  EgaAdapter(MonitorKind monitor, MachineMemory& memory, const MachineClock& clock)
      : EgaAdapter(AdapterKind::kEga, monitor, false, memory, clock) {}

  void Attach(IoBus& io, MemoryBus& bus, const VideoPorts& ports, bool shared_bus) override;
  PlanarMemory* planes() override { return &planes_; }
  const PlanarMemory& planar() const { return planes_; }
  AttributeController& attributes() { return attributes_; }
  const AttributeController& attributes() const { return attributes_; }
  bool SupportsMode(uint8_t mode) const override;
  void SetMode(const VideoMode& mode, bool clear) override;
  int CellHeight() const override { return 14; }

 protected:
  EgaAdapter(AdapterKind kind, MonitorKind monitor, bool readable, MachineMemory& memory, const MachineClock& clock);
  uint8_t Status() override;
  void ColourRgb(uint8_t colour, uint8_t rgb[3]) const override;
  void RenderGraphics(ScreenImage* image) const override;
  // RGB of a 6-bit palette value on this adapter.
  virtual void PaletteRgb(uint8_t value, uint8_t rgb[3]) const { EgaColourRgb(value, rgb); }

 private:
  PlanarMemory planes_;
  AttributeController attributes_;
};

}  // namespace vt
