#pragma once
#include <cstdint>
#include <functional>

#include "platform/devices/io_bus.h"

namespace vt {

// The 8042 keyboard controller as programs reach it for the A20 gate and the processor
// reset: a data port and a status and command port (60h and 64h on an AT). Command D1h writes the next data
// byte to the output port (bit 1 the A20 gate, bit 0 clear resets the processor), D0h
// reads the output port back, FEh pulses the reset line; DDh and DFh switch the gate
// directly. The controller is never busy: the input buffer always reads empty.
class KeyboardController {
 public:
  // The A20 gate is the machine's (the BIOS and the XMS driver switch it too): the
  // controller reads and sets it through these lines, and pulses the reset line.
  struct Lines {
    std::function<bool()> a20;
    std::function<void(bool enabled)> set_a20;
    std::function<void()> reset;
  };

  void Attach(IoBus& bus, const PortBlock& data, const PortBlock& command, Lines lines);

  uint8_t OutputPort() const;

 private:
  static constexpr uint8_t kOutputFull = 0x01;
  static constexpr uint8_t kSystemFlag = 0x04;
  static constexpr uint8_t kCommandLast = 0x08;
  static constexpr uint8_t kUnlocked = 0x10;

  uint8_t ReadData();
  uint8_t ReadStatus() const;
  void WriteData(uint8_t value);
  void Command(uint8_t command);
  void SetOutputPort(uint8_t value);

  Lines lines_;
  uint8_t output_buffer_ = 0;
  bool output_full_ = false;
  bool command_last_ = false;
  uint8_t pending_ = 0;  // command waiting for its data byte
};

}  // namespace vt
