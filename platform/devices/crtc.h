#pragma once
#include <array>
#include <cstdint>
#include <mutex>

#include "platform/devices/io_bus.h"

namespace vt {

// A CRT controller (6845 and its EGA/VGA successors) at an index port and the data
// port after it (3B4h/3B5h or 3D4h/3D5h). Which registers read back depends on the
// chip: the cursor location (0Eh, 0Fh) always does.
class Crtc {
 public:
  enum Reg : uint8_t {
    kCursorStart = 0x0A, kCursorEnd = 0x0B, kStartHigh = 0x0C, kStartLow = 0x0D,
    kCursorHigh = 0x0E, kCursorLow = 0x0F,
  };
  // `all_readable`: every register reads back (VGA); else only 0Ch-0Fh.
  explicit Crtc(bool all_readable) : all_readable_(all_readable) {}
  // The index port at `offset` into the block, the data port after it.
  void Attach(IoBus& bus, const PortBlock& ports, uint16_t offset);

  uint8_t Get(uint8_t index) const;
  void Set(uint8_t index, uint8_t value);
  // Cursor location and display start, in character cells.
  uint16_t CursorAddress() const { return uint16_t(Get(kCursorHigh) << 8 | Get(kCursorLow)); }
  uint16_t StartAddress() const { return uint16_t(Get(kStartHigh) << 8 | Get(kStartLow)); }
  // The cursor shows unless its disable bit is set or its start line lies below its end.
  bool CursorVisible() const;

 private:
  static constexpr int kRegisters = 25;
  bool all_readable_;
  mutable std::mutex mutex_;
  uint8_t index_ = 0;
  std::array<uint8_t, kRegisters> regs_{};
};

}  // namespace vt
