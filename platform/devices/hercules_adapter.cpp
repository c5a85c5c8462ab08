#include "platform/devices/hercules_adapter.h"

#include <cstring>

namespace vt {
namespace {

constexpr uint64_t kFrame = 1193182 / 50;
constexpr uint64_t kRetrace = kFrame / 18;

}  // namespace

HerculesAdapter::HerculesAdapter(AdapterKind kind, MachineMemory& memory, const MachineClock& clock)
    : VideoAdapter(kind, kind == AdapterKind::kInColor ? MonitorKind::kEnhanced : MonitorKind::kMonochrome, true,
                   false, memory, clock),
      second_page_(memory, 0xB8000, 0x8000) {}

void HerculesAdapter::Attach(IoBus& io, MemoryBus& bus, const VideoPorts& ports, bool shared_bus) {
  VideoAdapter::Attach(io, bus, ports, shared_bus);
  second_page_mapped_ = !shared_bus;
  if (second_page_mapped_) bus.Map(second_page_.base(), second_page_.base() + second_page_.size(), &second_page_);
}

void HerculesAdapter::SetMode(const VideoMode& mode, bool clear) {
  VideoAdapter::SetMode(mode, clear);
  if (clear && second_page_mapped_) std::memset(second_page_.bytes(), 0, second_page_.size());
}

uint8_t HerculesAdapter::Status() {
  const bool retrace = BeamPosition(kFrame) >= kFrame - kRetrace;
  const uint8_t id = kind() == AdapterKind::kHerculesPlus ? 0x10 : kind() == AdapterKind::kInColor ? 0x50 : 0x00;
  return uint8_t((retrace ? 0x00 : 0x80) | id | 0x09);
}

}  // namespace vt
