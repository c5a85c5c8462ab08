// DOS date and time: 2Ah get date, 2Bh set date, 2Ch get time (hundredths from the
// BIOS tick count), 2Dh set time. Reading either asks the BIOS first, so a midnight
// the BIOS reports moves the date on.
#include <chrono>

#include "platform/bios/bios_timer.h"
#include "platform/dos/dos_kernel.h"
#include "platform/machine.h"

namespace vt {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

const sys_days kEpoch1980 = sys_days(year_month_day(year(1980), month(1), day(1)));

// INT 1Ah function 0; a reported midnight advances DOS's date. Returns the ticks.
uint32_t ReadBiosTime(Machine& m) {
  Regs r;
  r.ax = 0x0000;
  m.Int(0x1A, r);
  if (r.al() != 0) m.memory().state().dos_day.fetch_add(1);
  return uint32_t(r.cx) << 16 | r.dx;
}

void GetDate(Machine& m, Regs& r) {
  ReadBiosTime(m);
  const sys_days today = kEpoch1980 + std::chrono::days(m.memory().state().dos_day.load());
  const year_month_day ymd(today);
  r.cx = uint16_t(int(ymd.year()));
  r.set_dh(uint8_t(unsigned(ymd.month())));
  r.set_dl(uint8_t(unsigned(ymd.day())));
  r.set_al(uint8_t(std::chrono::weekday(today).c_encoding()));
}

void SetDate(Machine& m, Regs& r) {
  const year_month_day ymd(year(r.cx), month(r.dh()), day(r.dl()));
  if (!ymd.ok() || r.cx < 1980 || r.cx > 2099) {
    r.set_al(0xFF);
    return;
  }
  m.memory().state().dos_day = uint32_t((sys_days(ymd) - kEpoch1980).count());
  r.set_al(0);
}

void GetTime(Machine& m, Regs& r) {
  const uint32_t ticks = ReadBiosTime(m);
  const uint64_t hundredths = uint64_t(ticks) * MachineClock::kCountsPerTick * 100 / MachineClock::kPitHz;
  r.set_ch(uint8_t(hundredths / 360000));
  r.set_cl(uint8_t(hundredths / 6000 % 60));
  r.set_dh(uint8_t(hundredths / 100 % 60));
  r.set_dl(uint8_t(hundredths % 100));
}

void SetTime(Machine& m, Regs& r) {
  if (r.ch() > 23 || r.cl() > 59 || r.dh() > 59 || r.dl() > 99) {
    r.set_al(0xFF);
    return;
  }
  const double seconds = r.ch() * 3600.0 + r.cl() * 60.0 + r.dh() + r.dl() / 100.0;
  bios_timer::WriteTickCount(m, bios_timer::TicksForSecondOfDay(seconds));
  r.set_al(0);
}

}  // namespace

uint32_t DosDayForDate(int y, unsigned mo, unsigned d) {
  return uint32_t((sys_days(year_month_day(year(y), month(mo), day(d))) - kEpoch1980).count());
}

void InstallDosClock(DosKernel& dos) {
  dos.Register(0x2A, GetDate);
  dos.Register(0x2B, SetDate);
  dos.Register(0x2C, GetTime);
  dos.Register(0x2D, SetTime);
}

}  // namespace vt
