#include "platform/devices/pic.h"

#include <utility>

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

void Pic::Attach(IoBus& bus) {
  for (auto [port, chip] : {std::pair{uint16_t(0x20), &master_}, std::pair{uint16_t(0xA0), &slave_}}) {
    // Init-captures: clang before 16 does not capture structured bindings.
    bus.Claim(port, port, [](uint16_t) -> uint8_t { return 0; },
              [chip = chip](uint16_t, uint8_t v) { chip->Command(v); });
    bus.Claim(uint16_t(port + 1), uint16_t(port + 1), [chip = chip](uint16_t) { return chip->mask(); },
              [chip = chip](uint16_t, uint8_t v) { chip->Data(v); });
  }
}

}  // namespace vt
