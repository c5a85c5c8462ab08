#include "platform/devices/crtc.h"

namespace vt {

void Crtc::Attach(IoBus& bus, const PortBlock& ports, uint16_t offset) {
  bus.Claim(ports, offset, offset, [this](uint16_t) {
        std::lock_guard lock(mutex_);
        return all_readable_ ? index_ : uint8_t(0xFF);
      },
      [this](uint16_t, uint8_t v) {
        std::lock_guard lock(mutex_);
        index_ = v & 0x1F;
      });
  bus.Claim(ports, uint16_t(offset + 1), uint16_t(offset + 1), [this](uint16_t) {
        std::lock_guard lock(mutex_);
        if (index_ >= kRegisters) return uint8_t(0xFF);
        if (!all_readable_ && (index_ < kStartHigh || index_ > kCursorLow)) return uint8_t(0xFF);
        return regs_[index_];
      },
      [this](uint16_t, uint8_t v) {
        std::lock_guard lock(mutex_);
        if (index_ < kRegisters) regs_[index_] = v;
      });
}

uint8_t Crtc::Get(uint8_t index) const {
  std::lock_guard lock(mutex_);
  return index < kRegisters ? regs_[index] : 0xFF;
}

void Crtc::Set(uint8_t index, uint8_t value) {
  std::lock_guard lock(mutex_);
  if (index < kRegisters) regs_[index] = value;
}

bool Crtc::CursorVisible() const {
  const uint8_t start = Get(kCursorStart), end = Get(kCursorEnd);
  return !(start & 0x20) && (start & 0x1F) <= (end & 0x1F);
}

}  // namespace vt
