#pragma once
#include <array>
#include <cstdint>

#include "platform/memory/device_window.h"
#include "platform/memory/machine_memory.h"

namespace vt {

// The processor's view of the address space: RAM from the machine's mapping, except
// the video windows A0000h-BFFFFh, which belong to whichever device claimed them (an
// unclaimed part reads FFh). Host code that may touch a device window goes through
// here, or through the string primitives built on it (string_ops.h).
class MemoryBus {
 public:
  static constexpr uint32_t kWindowsStart = 0xA0000;
  static constexpr uint32_t kWindowsEnd = 0xC0000;
  static constexpr uint32_t kPage = 0x1000;

  explicit MemoryBus(MachineMemory& memory) : memory_(memory) { Map(kWindowsStart, kWindowsEnd, nullptr); }

  MachineMemory& memory() { return memory_; }
  // The machine runs on the period clock: bulk accesses charge their modelled time.
  bool ChargesPeriod() { return memory_.state().clock_mode == 2; }

  // A device claims [first, end) (4 KiB pages inside the video windows); nullptr gives
  // the range back to the open bus. Pages the window serves as plain storage at their
  // own addresses in the mapping (its Direct bytes) are RAM to the bus from then on.
  void Map(uint32_t first, uint32_t end, DeviceWindow* window);

  // What serves a linear address: nullptr for RAM, else the device. *run_end is where
  // that stops being true (never beyond 1 MiB for an address below it).
  DeviceWindow* At(uint32_t linear, uint32_t* run_end) const {
    const uint32_t page = (linear - kWindowsStart) / kPage;
    if (page >= kPages) [[likely]] {
      *run_end = linear < kWindowsStart ? kWindowsStart : linear < MachineMemory::kOneMiB ? MachineMemory::kOneMiB
                                                                                          : memory_.size();
      return nullptr;
    }
    *run_end = run_end_[page];
    return windows_[page];
  }

  uint8_t Read8(uint32_t linear);
  void Write8(uint32_t linear, uint8_t value);
  // An element of `width` bytes at seg:off; its bytes wrap inside the segment.
  uint32_t Read(FarPtr p, unsigned width);
  void Write(FarPtr p, uint32_t value, unsigned width);

 private:
  MachineMemory& memory_;
  OpenBusWindow open_bus_;
  static constexpr uint32_t kPages = (kWindowsEnd - kWindowsStart) / kPage;
  std::array<DeviceWindow*, kPages> windows_;
  // Per page: where the run of pages served by the same window ends.
  std::array<uint32_t, kPages> run_end_;
};

}  // namespace vt
