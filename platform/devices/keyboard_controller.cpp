#include "platform/devices/keyboard_controller.h"

namespace vt {
namespace {

constexpr uint8_t kA20Bit = 0x02;
constexpr uint8_t kResetBit = 0x01;  // active low

}  // namespace

// Keyboard lines and output buffer interrupt as the BIOS leaves them, and the gate.
uint8_t KeyboardController::OutputPort() const { return uint8_t(0xDD | (lines_.a20() ? kA20Bit : 0)); }

void KeyboardController::Attach(IoBus& bus, const PortBlock& data, const PortBlock& command, Lines lines) {
  lines_ = std::move(lines);
  bus.Claim(data, 0, 0, [this](uint16_t) { return ReadData(); }, [this](uint16_t, uint8_t v) { WriteData(v); });
  bus.Claim(command, 0, 0, [this](uint16_t) { return ReadStatus(); }, [this](uint16_t, uint8_t v) { Command(v); });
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
    case 0xFE: lines_.reset(); break;
    default: break;
  }
}

void KeyboardController::SetOutputPort(uint8_t value) {
  lines_.set_a20(value & kA20Bit);
  if (!(value & kResetBit)) lines_.reset();
}

}  // namespace vt
