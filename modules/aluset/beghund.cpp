/*
 * Measures an interval as two DOS clock readings subtracted in hundredths of a second. beghund
 * leaves its reading in the module's globals, so one timing can run at a time and endhund measures
 * from the latest beghund.
 */
#include "modules/aluset/beghund.h"

#include "modules/aluset/aluset_data.h"
#include "platform/machine.h"

namespace vt::aluset {
namespace {

// INT 21h 2Ah: DH month, DL day.
uint16_t DosMonthDay() {
  Regs r;
  r.ax = 0x2A00;
  Machine::Current().Int(0x21, r);
  return r.dx;
}

// INT 21h 2Ch: CH hour, CL minute, DH second, DL hundredth.
uint32_t DosTime() {
  Regs r;
  r.ax = 0x2C00;
  Machine::Current().Int(0x21, r);
  return uint32_t(r.cx) << 16 | r.dx;
}

}  // namespace

uint32_t convert(uint16_t hour_minute, uint16_t second_hundredth) {
  const uint32_t hour = hour_minute >> 8, minute = hour_minute & 0xFF;
  const uint32_t second = second_hundredth >> 8, hundredth = second_hundredth & 0xFF;
  return (hour * 60 + minute) * 6000 + second * 100 + hundredth;
}

void beghund() {
  AlusetData& g = Globals();
  g.HundStartDate = DosMonthDay();
  g.HundStartTime = DosTime();
}

uint16_t endhund() {
  const uint32_t end_time = DosTime();
  const uint16_t end_date = DosMonthDay();
  const AlusetData& g = Globals();
  uint16_t end_hour_minute = uint16_t(end_time >> 16);
  // The hour is the high byte, so 24 << 8 adds one day. From 23:59:59.50 (8639950) to 00:00:00.25,
  // read as 24:00:00.25 (8640025), the difference is 75.
  if (end_date != g.HundStartDate) end_hour_minute = uint16_t(end_hour_minute + (24 << 8));
  const int64_t end = convert(end_hour_minute, uint16_t(end_time));
  const int64_t start = convert(uint16_t(g.HundStartTime >> 16), uint16_t(g.HundStartTime));
  const int64_t difference = end - start;
  // A clock set back gives a negative difference, which also ends as FFFFh.
  return difference >= 0 && difference <= 0xFFFF ? uint16_t(difference) : 0xFFFF;
}

}  // namespace vt::aluset
