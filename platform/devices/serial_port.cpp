#include "platform/devices/serial_port.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/runtime/regular_file.h"

namespace vt {

SerialPort::SerialPort(SerialSink sink, const std::string& file, bool owner) {
  if (sink == SerialSink::kFile) {
    // A FIFO without a reader would block the machine: only a regular file takes it.
    std::string error;
    fd_ = rt::OpenRegularFile(file, O_WRONLY | O_CREAT | O_APPEND, &error);
    owns_fd_ = fd_ >= 0;
    if (fd_ < 0) std::fprintf(stderr, "COM1: cannot open %s; its output is dropped\n", error.c_str());
  } else if (sink == SerialSink::kPty) {
    OpenPty(owner);
  }
}

SerialPort::~SerialPort() {
  if (owns_fd_) close(fd_);
}

void SerialPort::OpenPty(bool owner) {
  if (!owner) {
    // The owner's terminal, inherited; without it the output is dropped.
    const char* text = std::getenv(kPtyFdVariable);
    char* end = nullptr;
    const long fd = text ? std::strtol(text, &end, 10) : -1;
    if (text && *end == 0 && fd >= 0 && fd < 65536 && fcntl(int(fd), F_GETFD) >= 0) fd_ = int(fd);
    return;
  }
  // Non-blocking: with nobody reading, bytes beyond the terminal's buffer are dropped.
  const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
    if (fd >= 0) close(fd);
    std::fprintf(stderr, "COM1: no pseudo-terminal; its output is dropped\n");
    return;
  }
  // A raw line: the bytes arrive as sent, without line editing or translation.
  termios mode{};
  if (tcgetattr(fd, &mode) == 0) {
    cfmakeraw(&mode);
    tcsetattr(fd, TCSANOW, &mode);
  }
  fd_ = fd;
  owns_fd_ = true;
  if (const char* name = ptsname(fd)) pty_name_ = name;
  std::fprintf(stderr, "COM1 is on %s\n", pty_name_.c_str());
  setenv(kPtyFdVariable, std::to_string(fd).c_str(), 1);
}

uint8_t SerialPort::Read(uint16_t reg) const {
  const bool dlab = lcr_ & kDlab;
  switch (reg) {
    case 0: return dlab ? divisor_low_ : 0;  // receive buffer: nothing arrives
    case 1: return dlab ? divisor_high_ : ier_;
    case 2: return 0x01;                     // no interrupt pending
    case 3: return lcr_;
    case 4: return mcr_;
    case 5: return 0x60;                     // transmitter holding register and shift register empty
    case 6: return 0xB0;                     // DCD, DSR, CTS
    default: return scratch_;
  }
}

void SerialPort::Write(uint16_t reg, uint8_t value) {
  const bool dlab = lcr_ & kDlab;
  switch (reg) {
    case 0:
      if (dlab) divisor_low_ = value;
      else Transmit(value);
      break;
    case 1:
      if (dlab) divisor_high_ = value;
      else ier_ = value & 0x0F;
      break;
    case 3: lcr_ = value; break;
    case 4: mcr_ = value & 0x1F; break;
    case 7: scratch_ = value; break;
    default: break;
  }
}

void SerialPort::Transmit(uint8_t byte) {
  if (fd_ < 0) return;
  while (write(fd_, &byte, 1) < 0 && errno == EINTR) {
  }
}

void SerialPort::Attach(IoBus& bus, const PortBlock& ports) {
  const uint16_t base = ports.first;
  bus.Claim(ports, 0, 7, [this, base](uint16_t p) { return Read(uint16_t(p - base)); },
            [this, base](uint16_t p, uint8_t v) { Write(uint16_t(p - base), v); });
}

}  // namespace vt
