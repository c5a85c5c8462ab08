#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/devices/crtc.h"
#include "platform/devices/io_bus.h"
#include "platform/devices/text_memory.h"
#include "platform/devices/text_snapshot.h"
#include "platform/devices/video_mode.h"
#include "platform/memory/memory_bus.h"
#include "platform/time/machine_clock.h"

namespace vt {

class PlanarMemory;

enum class AdapterKind : uint8_t { kMda, kCga, kEga, kVga, kHercules, kHerculesPlus, kInColor };
enum class MonitorKind : uint8_t { kColour, kMonochrome, kEnhanced, kAnalog };

// The port blocks of the display adapters: each side's (3B0h-3BFh, 3D0h-3DFh), where
// an adapter has its CRT controller at offset 4 and its status port at 0Ah, and the
// block of the EGA's and VGA's own registers (3C0h-3CFh).
struct VideoPorts {
  PortBlock monochrome;
  PortBlock colour;
  PortBlock ega;
};

// A screen as RGB pixels, 3 bytes each, row by row.
struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// A display adapter: its CRT controller, status port and text memory, on the
// monochrome side (3B4h, 3BAh, B0000h) or the colour side (3D4h, 3DAh, B8000h), the
// ports in the side's block the board map gives it. The
// chip families derive from it; what the machine has is the profile's choice. The
// adapter holds the whole picture state; what the user sees is drawn from it
// (SnapshotText, Render), never from a program's write path.
class VideoAdapter {
 public:
  VideoAdapter(AdapterKind kind, MonitorKind monitor, bool monochrome_side, bool crtc_all_readable,
               MachineMemory& memory, const MachineClock& clock);
  virtual ~VideoAdapter() = default;
  VideoAdapter(const VideoAdapter&) = delete;
  VideoAdapter& operator=(const VideoAdapter&) = delete;

  // Claims ports and memory windows. `shared_bus`: another adapter sits beside it.
  virtual void Attach(IoBus& io, MemoryBus& bus, const VideoPorts& ports, bool shared_bus);

  AdapterKind kind() const { return kind_; }
  MonitorKind monitor() const { return monitor_; }
  bool monochrome_side() const { return monochrome_side_; }
  // The CRT controller's index port (0 before Attach).
  uint16_t crtc_port() const { return crtc_port_; }
  Crtc& crtc() { return crtc_; }
  const Crtc& crtc() const { return crtc_; }
  TextMemory& text() { return text_; }
  virtual PlanarMemory* planes() { return nullptr; }

  virtual bool SupportsMode(uint8_t mode) const = 0;
  // Programs the adapter for a BIOS mode the adapter supports; `clear` wipes display
  // memory as a mode set does.
  virtual void SetMode(const VideoMode& mode, bool clear);
  uint8_t mode() const { return mode_; }
  // Pixels of one character cell in text modes.
  virtual int CellWidth() const { return 8; }
  virtual int CellHeight() const = 0;

  // What the text screen shows now; thread-safe (the terminal view calls it from its
  // own thread while the program writes).
  void SnapshotText(TextSnapshot* out) const;
  // The screen in the mode's resolution.
  ScreenImage Render() const;

 protected:
  // The status port's value now.
  virtual uint8_t Status();
  // RGB of a text attribute colour 0..15, or of a planar pixel value.
  virtual void ColourRgb(uint8_t colour, uint8_t rgb[3]) const;
  virtual void RenderGraphics(ScreenImage*) const {}
  // Position of the beam inside the frame, in PIT counts; each status read takes one.
  uint64_t BeamPosition(uint64_t frame);
  // The video BIOS's CRTC values for a mode's cursor shape (lines of the cell).
  void SetCursorShape(uint8_t start, uint8_t end);

  MachineMemory& memory_;
  const MachineClock& clock_;

 private:
  void RenderText(ScreenImage* image) const;

  AdapterKind kind_;
  MonitorKind monitor_;
  bool monochrome_side_;
  uint16_t crtc_port_ = 0;
  Crtc crtc_;
  TextMemory text_;
  std::atomic<uint8_t> mode_{0xFF};
  uint64_t status_reads_ = 0;
};

// Glyphs of code page 437, `height` lines of 8 pixels each (bit 7 leftmost).
const uint8_t* FontFor(int height);

}  // namespace vt
