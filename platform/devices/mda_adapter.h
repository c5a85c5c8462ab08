#pragma once
#include "platform/devices/video_adapter.h"

namespace vt {

// The IBM Monochrome Display Adapter: 80 x 25 text (mode 07h) at B0000h, a 6845 at
// 3B4h, and a status port (3BAh) whose bit 7 never moves.
class MdaAdapter final : public VideoAdapter {
 public:
  MdaAdapter(MachineMemory& memory, const MachineClock& clock)
      : VideoAdapter(AdapterKind::kMda, MonitorKind::kMonochrome, true, false, memory, clock) {}
  bool SupportsMode(uint8_t mode) const override { return mode == 0x07; }
  int CellWidth() const override { return 9; }
  int CellHeight() const override { return 14; }
};

// The Color Graphics Adapter: text modes 00h-03h at B8000h, a 6845 at 3D4h, status 3DAh.
class CgaAdapter final : public VideoAdapter {
 public:
  CgaAdapter(MachineMemory& memory, const MachineClock& clock)
      : VideoAdapter(AdapterKind::kCga, MonitorKind::kColour, false, false, memory, clock) {}
  bool SupportsMode(uint8_t mode) const override { return mode <= 0x03; }
  int CellHeight() const override { return 8; }
};

}  // namespace vt
