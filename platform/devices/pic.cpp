#include "platform/devices/pic.h"

namespace vt {

void InterruptController::Command(uint8_t value) {
  if (!(value & 0x10)) return;  // OCW2 or OCW3
  // ICW1: the sequence starts again and the mask is cleared.
  cascaded_ = !(value & 0x02);
  wants_icw4_ = value & 0x01;
  mask_ = 0;
  next_ = Next::kIcw2;
}

void InterruptController::Data(uint8_t value) {
  switch (next_) {
    case Next::kMask:
      mask_ = value;
      return;
    case Next::kIcw2:
      set_base(value);
      next_ = cascaded_ ? Next::kIcw3 : wants_icw4_ ? Next::kIcw4 : Next::kMask;
      return;
    case Next::kIcw3:
      next_ = wants_icw4_ ? Next::kIcw4 : Next::kMask;
      return;
    case Next::kIcw4:
      next_ = Next::kMask;
      return;
  }
}

void InterruptController::Attach(IoBus& bus, const PortBlock& ports) {
  bus.Claim(ports, 0, 0, [](uint16_t) -> uint8_t { return 0; }, [this](uint16_t, uint8_t v) { Command(v); });
  bus.Claim(ports, 1, 1, [this](uint16_t) { return mask(); }, [this](uint16_t, uint8_t v) { Data(v); });
}

}  // namespace vt
