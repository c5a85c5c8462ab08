#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "platform/devices/io_bus.h"

namespace vt {

// The MC146818 CMOS RAM and real-time clock behind ports 70h (index, bit 7 masks the
// non-maskable interrupt) and 71h (data). The clock registers (0-9) read the time of
// day and the date the machine keeps, in BCD; status register D says the RAM is valid;
// registers 17h/18h and 30h/31h hold the extended memory in KB; 0Fh is the shutdown
// byte the BIOS reads after a processor reset.
class Cmos {
 public:
  static constexpr uint8_t kShutdown = 0x0F;
  static constexpr uint8_t kStatusD = 0x0D;

  // Seconds since midnight and the date, read when a clock register is read.
  struct DateTime {
    uint32_t second_of_day;
    int year;
    unsigned month, day;
  };
  using ClockFn = std::function<DateTime()>;

  explicit Cmos(uint16_t extended_kb);
  // The index port at the block's first port, the data port at the second; the clock
  // registers read `clock`.
  void Attach(IoBus& bus, const PortBlock& ports, ClockFn clock);

  uint8_t Read(uint8_t reg) const;
  void Write(uint8_t reg, uint8_t value);
  bool nmi_enabled() const { return nmi_enabled_; }

 private:
  uint8_t ClockRegister(uint8_t reg) const;

  std::array<uint8_t, 128> ram_{};
  uint8_t index_ = kStatusD;
  bool nmi_enabled_ = true;
  ClockFn clock_;
};

}  // namespace vt
