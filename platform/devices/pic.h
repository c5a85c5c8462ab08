#pragma once
#include <atomic>
#include <cstdint>

#include "platform/devices/io_bus.h"

namespace vt {

// The two 8259 interrupt controllers, as far as programs reach them: the mask
// registers (21h, A1h) and end-of-interrupt commands (20h, A0h).
class Pic {
 public:
  void Attach(IoBus& bus) {
    bus.Claim(0x20, 0x20, [](uint16_t) -> uint8_t { return 0; }, [](uint16_t, uint8_t) {});
    bus.Claim(0x21, 0x21, [this](uint16_t) { return master_mask_.load(); },
              [this](uint16_t, uint8_t v) { master_mask_ = v; });
    bus.Claim(0xA0, 0xA0, [](uint16_t) -> uint8_t { return 0; }, [](uint16_t, uint8_t) {});
    bus.Claim(0xA1, 0xA1, [this](uint16_t) { return slave_mask_.load(); },
              [this](uint16_t, uint8_t v) { slave_mask_ = v; });
  }
  bool Irq0Masked() const { return master_mask_.load() & 1; }
  // Vector bases the BIOS programs (08h and 70h; INT 15h function 89h moves them).
  void SetVectorBases(uint8_t master, uint8_t slave) {
    master_base_ = master;
    slave_base_ = slave;
  }
  uint8_t master_base() const { return master_base_; }
  uint8_t slave_base() const { return slave_base_; }

 private:
  std::atomic<uint8_t> master_mask_{0xB8};
  std::atomic<uint8_t> slave_mask_{0x9D};
  uint8_t master_base_ = 0x08;
  uint8_t slave_base_ = 0x70;
};

}  // namespace vt
