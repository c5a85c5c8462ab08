#include "platform/devices/system_control_port.h"

#include "platform/devices/pit.h"

namespace vt {

void SystemControlPort::Attach(IoBus& bus, const PortBlock& port, Pit& pit, CheckFn check) {
  pit_ = &pit;
  check_ = std::move(check);
  bus.Claim(port, 0, 0, [this](uint16_t) { return Read(); }, [this](uint16_t, uint8_t v) { Write(v); });
}

uint8_t SystemControlPort::Read() {
  // A check latches only while its enable bit (2 for parity, 3 for channel checks) is clear.
  if (check_(true) && !(control_ & 0x04)) latches_ |= kParity;
  if (check_(false) && !(control_ & 0x08)) latches_ |= kChannelCheck;
  refresh_ = !refresh_;
  return uint8_t(latches_ | (pit_->Output(2) ? 0x20 : 0) | (refresh_ ? 0x10 : 0) | (control_ & 0x0F));
}

void SystemControlPort::Write(uint8_t value) {
  control_ = value & 0x0F;
  if (value & 0x04) latches_ &= uint8_t(~kParity);
  if (value & 0x08) latches_ &= uint8_t(~kChannelCheck);
  pit_->SetGate(2, value & 0x01);
}

}  // namespace vt
