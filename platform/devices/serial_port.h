#pragma once
#include <cstdint>
#include <string>

#include "platform/devices/io_bus.h"
#include "platform/profile/machine_profile.h"

namespace vt {

// An 8250-style serial port as far as programs use it: the transmit register (with the
// divisor latch behind it), the line status register that always reports the
// transmitter empty, and the other registers as plain storage. Transmitted bytes go
// to the profile's sink: nowhere, a file (appended to), or a pseudo-terminal that the
// machine's owner opens and its child programs inherit.
class SerialPort {
 public:
  // Environment variable through which a child inherits the pseudo-terminal.
  static constexpr const char* kPtyFdVariable = "VT_COM1_FD";

  SerialPort(SerialSink sink, const std::string& file, bool owner);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Registers 0-7 at the block's eight ports.
  void Attach(IoBus& bus, const PortBlock& ports);
  uint8_t Read(uint16_t reg) const;
  void Write(uint16_t reg, uint8_t value);
  // The pseudo-terminal programs can open to read the port's output ("" otherwise).
  const std::string& pty_name() const { return pty_name_; }

 private:
  static constexpr uint8_t kDlab = 0x80;
  void OpenPty(bool owner);
  void Transmit(uint8_t byte);

  int fd_ = -1;
  bool owns_fd_ = false;
  std::string pty_name_;
  uint8_t ier_ = 0, lcr_ = 0x03, mcr_ = 0, scratch_ = 0;
  uint8_t divisor_low_ = 0x0C, divisor_high_ = 0;  // 9600 baud
};

}  // namespace vt
