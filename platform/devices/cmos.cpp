#include "platform/devices/cmos.h"

namespace vt {
namespace {

uint8_t Bcd(unsigned value) { return uint8_t((value / 10) << 4 | value % 10); }

}  // namespace

Cmos::Cmos(uint16_t extended_kb) {
  ram_[0x0A] = 0x26;  // 32768 Hz time base, 1024 Hz rate
  ram_[0x0B] = 0x02;  // 24-hour mode, BCD
  ram_[kStatusD] = 0x80;  // RAM and clock valid
  ram_[0x10] = 0x40;      // one 1.44 MB diskette drive
  ram_[0x17] = ram_[0x30] = uint8_t(extended_kb);
  ram_[0x18] = ram_[0x31] = uint8_t(extended_kb >> 8);
}

void Cmos::Attach(IoBus& bus, const PortBlock& ports, ClockFn clock) {
  clock_ = std::move(clock);
  bus.Claim(ports, 0, 0, [](uint16_t) -> uint8_t { return 0xFF; },
            [this](uint16_t, uint8_t v) {
              index_ = v & 0x7F;
              nmi_enabled_ = !(v & 0x80);
            });
  bus.Claim(ports, 1, 1, [this](uint16_t) { return Read(index_); },
            [this](uint16_t, uint8_t v) { Write(index_, v); });
}

uint8_t Cmos::ClockRegister(uint8_t reg) const {
  const DateTime now = clock_();
  switch (reg) {
    case 0x00: return Bcd(now.second_of_day % 60);
    case 0x02: return Bcd(now.second_of_day / 60 % 60);
    case 0x04: return Bcd(now.second_of_day / 3600 % 24);
    case 0x06: {
      // Day of the week, 1 = Sunday; 1 January 1980 was a Tuesday.
      int y = now.year;
      unsigned m = now.month;
      if (m < 3) --y, m += 12;
      const int dow = int(now.day + (13 * (m + 1)) / 5 + y + y / 4 - y / 100 + y / 400) % 7;  // 0 = Saturday
      return Bcd(unsigned((dow + 6) % 7 + 1));
    }
    case 0x07: return Bcd(now.day);
    case 0x08: return Bcd(now.month);
    case 0x09: return Bcd(unsigned(now.year % 100));
    default: return ram_[reg];  // alarm registers
  }
}

uint8_t Cmos::Read(uint8_t reg) const {
  reg &= 0x7F;
  if (reg <= 0x09) return ClockRegister(reg);
  if (reg == 0x0C) return 0;  // no interrupt flags pending
  if (reg == 0x32) return Bcd(unsigned(clock_().year / 100));
  return ram_[reg];
}

void Cmos::Write(uint8_t reg, uint8_t value) {
  reg &= 0x7F;
  if (reg == 0x0C || reg == kStatusD) return;  // read-only
  ram_[reg] = value;
}

}  // namespace vt
