#pragma once
#include "platform/devices/video_adapter.h"

namespace vt {

// The Hercules cards (Graphics Card, Graphics Card Plus, InColor): an MDA-compatible
// text mode at B0000h whose status port 3BAh drives bit 7 with vertical retrace (low
// during retrace) and tells the three apart in bits 4-6 (000b, 001b, 101b). Alone on
// the bus the card answers in both pages B0000h and B8000h; beside a colour adapter
// only in the first.
class HerculesAdapter final : public VideoAdapter {
 public:
  HerculesAdapter(AdapterKind kind, MachineMemory& memory, const MachineClock& clock);
  void Attach(IoBus& io, MemoryBus& bus, const VideoPorts& ports, bool shared_bus) override;
  bool SupportsMode(uint8_t mode) const override { return mode == 0x07; }
  void SetMode(const VideoMode& mode, bool clear) override;
  int CellWidth() const override { return 9; }
  int CellHeight() const override { return 14; }

 protected:
  uint8_t Status() override;

 private:
  TextMemory second_page_;
  bool second_page_mapped_ = false;
};

}  // namespace vt
