#pragma once
#include <cstdint>

#include "platform/memory/device_window.h"
#include "platform/memory/machine_memory.h"

namespace vt {

// Text display memory of an adapter: plain storage, kept in the machine's mapping at
// the window's own linear addresses (B0000h or B8000h), so the string primitives run
// on it as on RAM and another process sees the same cells.
class TextMemory final : public DeviceWindow {
 public:
  TextMemory(MachineMemory& memory, uint32_t base, uint32_t size) : memory_(memory), base_(base), size_(size) {}

  uint32_t base() const { return base_; }
  uint32_t size() const { return size_; }
  uint8_t* bytes() { return memory_.Span(base_, size_); }
  const uint8_t* bytes() const { return memory_.base() + base_; }

  uint8_t* Direct(uint32_t linear, uint32_t length) override { return memory_.Span(linear, length); }
  uint8_t Read8(uint32_t linear) override { return memory_.Read<uint8_t>(linear); }
  void Write8(uint32_t linear, uint8_t value) override { memory_.Write<uint8_t>(linear, value); }

 private:
  MachineMemory& memory_;
  uint32_t base_;
  uint32_t size_;
};

}  // namespace vt
