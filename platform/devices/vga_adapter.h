#pragma once
#include "platform/devices/ega_adapter.h"

namespace vt {

// The VGA: the EGA's planar memory and controllers with registers that read back, a
// colour lookup table (DAC) behind the attribute palette, 400-line text and the
// 640 x 480 modes 11h and 12h. An analog colour monitor takes every mode but 07h and
// 0Fh; an analog monochrome one only those two.
class VgaAdapter final : public EgaAdapter {
 public:
  VgaAdapter(MonitorKind monitor, MachineMemory& memory, const MachineClock& clock)
      : EgaAdapter(AdapterKind::kVga, monitor, true, memory, clock) {}

  void Attach(IoBus& io, MemoryBus& bus, const VideoPorts& ports, bool shared_bus) override;
  bool SupportsMode(uint8_t mode) const override;
  void SetMode(const VideoMode& mode, bool clear) override;
  int CellWidth() const override { return monochrome_side() || mode() > 1 ? 9 : 8; }
  int CellHeight() const override { return 16; }
  const VgaDac& dac() const { return dac_; }

 private:
  void PaletteRgb(uint8_t value, uint8_t rgb[3]) const override;
  VgaDac dac_;
};

}  // namespace vt
