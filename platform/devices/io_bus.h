#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace vt {

// I/O port space. Each device declares its ports once; unclaimed ports read FFh and
// ignore writes, as on an open bus.
class IoBus {
 public:
  using ReadFn = std::function<uint8_t(uint16_t port)>;
  using WriteFn = std::function<void(uint16_t port, uint8_t value)>;

  IoBus() : read_(0x10000), write_(0x10000) {}

  void Claim(uint16_t first, uint16_t last, ReadFn read, WriteFn write) {
    for (uint32_t p = first; p <= last; ++p) {
      read_[p] = read;
      write_[p] = write;
    }
  }

  uint8_t In(uint16_t port) const { return read_[port] ? read_[port](port) : 0xFF; }
  void Out(uint16_t port, uint8_t value) const {
    if (write_[port]) write_[port](port, value);
  }
  uint16_t InWord(uint16_t port) const {
    return uint16_t(In(port) | (In(uint16_t(port + 1)) << 8));
  }
  void OutWord(uint16_t port, uint16_t value) const {
    Out(port, uint8_t(value));
    Out(uint16_t(port + 1), uint8_t(value >> 8));
  }

 private:
  std::vector<ReadFn> read_;
  std::vector<WriteFn> write_;
};

}  // namespace vt
