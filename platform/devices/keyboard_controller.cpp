#include "platform/devices/keyboard_controller.h"

#include "platform/time/period_services.h"

namespace vt {
namespace {

constexpr uint8_t kA20Bit = 0x02;
constexpr uint8_t kResetBit = 0x01;  // active low

}  // namespace

KeyboardController::KeyboardController(A20GetFn a20, A20SetFn set_a20, ResetFn reset)
    : a20_(std::move(a20)), set_a20_(std::move(set_a20)), reset_(std::move(reset)) {}

// Keyboard lines and output buffer interrupt as the BIOS leaves them, and the gate.
uint8_t KeyboardController::OutputPort() const { return uint8_t(0xDD | (a20_() ? kA20Bit : 0)); }

void KeyboardController::Attach(IoBus& bus) {
  bus.Claim(0x60, 0x60,
            [this](uint16_t) {
              period_services::ChargeSlowIo();
              return ReadData();
            },
            [this](uint16_t, uint8_t v) {
              period_services::ChargeSlowIo();
              WriteData(v);
            });
  bus.Claim(0x64, 0x64,
            [this](uint16_t) {
              period_services::ChargeSlowIo();
              return ReadStatus();
            },
            [this](uint16_t, uint8_t v) {
              period_services::ChargeSlowIo();
              Command(v);
            });
}

uint8_t KeyboardController::ReadData() {
  output_full_ = false;
  return output_buffer_;
}

uint8_t KeyboardController::ReadStatus() const {
  return uint8_t((output_full_ ? kOutputFull : 0) | kSystemFlag | (command_last_ ? kCommandLast : 0) | kUnlocked);
}

void KeyboardController::WriteData(uint8_t value) {
  command_last_ = false;
  const uint8_t command = pending_;
  pending_ = 0;
  if (command == 0xD1) SetOutputPort(value);
  // Without a command pending the byte goes to the keyboard, which has nothing to say.
}

void KeyboardController::Command(uint8_t command) {
  command_last_ = true;
  switch (command) {
    case 0xD0:
      output_buffer_ = OutputPort();
      output_full_ = true;
      break;
    case 0xD1: pending_ = command; break;
    case 0xDD: SetOutputPort(uint8_t(OutputPort() & ~kA20Bit)); break;
    case 0xDF: SetOutputPort(uint8_t(OutputPort() | kA20Bit)); break;
    case 0xFE: reset_(); break;
    default: break;
  }
}

void KeyboardController::SetOutputPort(uint8_t value) {
  set_a20_(value & kA20Bit);
  if (!(value & kResetBit)) reset_();
}

}  // namespace vt
