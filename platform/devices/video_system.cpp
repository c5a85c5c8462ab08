#include "platform/devices/video_system.h"

#include "platform/devices/hercules_adapter.h"
#include "platform/devices/mda_adapter.h"
#include "platform/devices/vga_adapter.h"

namespace vt {
namespace {

MonitorKind ToMonitor(DisplayMonitor m) {
  switch (m) {
    case DisplayMonitor::kColour: return MonitorKind::kColour;
    case DisplayMonitor::kEnhanced: return MonitorKind::kEnhanced;
    case DisplayMonitor::kAnalog: return MonitorKind::kAnalog;
    default: return MonitorKind::kMonochrome;
  }
}

std::unique_ptr<VideoAdapter> MakeAdapter(DisplayAdapter kind, DisplayMonitor monitor, MachineMemory& memory,
                                          const MachineClock& clock) {
  switch (kind) {
    case DisplayAdapter::kVga: return std::make_unique<VgaAdapter>(ToMonitor(monitor), memory, clock);
    case DisplayAdapter::kEga: return std::make_unique<EgaAdapter>(ToMonitor(monitor), memory, clock);
    case DisplayAdapter::kCga: return std::make_unique<CgaAdapter>(memory, clock);
    case DisplayAdapter::kHercules: return std::make_unique<HerculesAdapter>(AdapterKind::kHercules, memory, clock);
    case DisplayAdapter::kHerculesPlus:
      return std::make_unique<HerculesAdapter>(AdapterKind::kHerculesPlus, memory, clock);
    case DisplayAdapter::kInColor: return std::make_unique<HerculesAdapter>(AdapterKind::kInColor, memory, clock);
    case DisplayAdapter::kNone: return nullptr;
    default: return std::make_unique<MdaAdapter>(memory, clock);
  }
}

}  // namespace

VideoSystem::VideoSystem(const MachineProfile& profile, MachineMemory& memory, const MachineClock& clock) {
  active_ = MakeAdapter(profile.display == DisplayAdapter::kNone ? DisplayAdapter::kVga : profile.display,
                        ActiveMonitor(profile), memory, clock);
  if (profile.second_display != DisplayAdapter::kNone) {
    // The second adapter sits on the side the first leaves free.
    const bool first_mono = active_->monochrome_side();
    DisplayMonitor monitor = DisplayMonitor::kMonochrome;
    if (first_mono)
      monitor = profile.second_display == DisplayAdapter::kVga   ? DisplayMonitor::kAnalog
                : profile.second_display == DisplayAdapter::kCga ? DisplayMonitor::kColour
                                                                 : DisplayMonitor::kEnhanced;
    inactive_ = MakeAdapter(profile.second_display, monitor, memory, clock);
  }
}

void VideoSystem::Attach(IoBus& io, MemoryBus& bus, const VideoPorts& ports) {
  const bool shared = inactive_ != nullptr;
  if (inactive_) inactive_->Attach(io, bus, ports, shared);
  active_->Attach(io, bus, ports, shared);
}

uint8_t VideoSystem::CombinationCode(const VideoAdapter& a) {
  switch (a.kind()) {
    case AdapterKind::kVga: return a.monochrome_side() ? 7 : 8;
    case AdapterKind::kEga: return a.monochrome_side() ? 5 : 4;
    case AdapterKind::kCga: return 2;
    default: return 1;
  }
}

}  // namespace vt
