#pragma once
#include <cstdint>
#include <functional>

#include "platform/devices/io_bus.h"

namespace vt {

class Pit;

// Port 61h, the AT's system control port B. Bit 0 gates timer 2, bit 1 drives the
// speaker; bits 2 and 3 set disable (and clear) the memory parity and I/O channel check
// latches, read back in bits 7 and 6; bit 4 toggles with memory refresh and bit 5 is
// timer 2's output. The latches are set by the machine's faults: the event counted at
// every read of the port says whether a check has just been latched.
class SystemControlPort {
 public:
  // Asks at a read whether a parity (true) or channel check (false) fault hits now.
  using CheckFn = std::function<bool(bool parity)>;

  // Timer 2's gate and output are `pit`'s; `check` is the fault line.
  void Attach(IoBus& bus, const PortBlock& port, Pit& pit, CheckFn check);

  uint8_t Read();
  void Write(uint8_t value);
  bool speaker_data() const { return control_ & 0x02; }
  bool timer2_gate() const { return control_ & 0x01; }

 private:
  static constexpr uint8_t kParity = 0x80;
  static constexpr uint8_t kChannelCheck = 0x40;

  Pit* pit_ = nullptr;
  CheckFn check_;
  uint8_t control_ = 0x00;  // bits 0-3 as last written
  uint8_t latches_ = 0;
  bool refresh_ = false;
};

}  // namespace vt
