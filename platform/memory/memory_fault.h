#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vt {

// Raised when a pointer taken from machine memory or a message leaves the machine.
class MemoryFault : public std::runtime_error {
 public:
  MemoryFault(uint32_t linear, uint32_t length)
      : std::runtime_error("machine memory fault at linear " + std::to_string(linear) +
                           " length " + std::to_string(length)),
        linear_(linear), length_(length) {}
  uint32_t linear() const { return linear_; }
  uint32_t length() const { return length_; }

 private:
  uint32_t linear_;
  uint32_t length_;
};

}  // namespace vt
