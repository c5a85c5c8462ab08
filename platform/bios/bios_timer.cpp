#include "platform/bios/bios_timer.h"

#include <atomic>

#include "platform/bios/bios_data_area.h"
#include "platform/machine.h"
#include "platform/time/period_services.h"

namespace vt::bios_timer {
namespace {

std::atomic_ref<uint32_t> TickWord(Machine& m) {
  return std::atomic_ref<uint32_t>(m.memory().AtLinear<uint32_t>(bda::kTickCount));
}

// Default IRQ0 handler.
void Irq0(Regs&) {
  Machine& m = Machine::Current();
  auto ticks = TickWord(m);
  uint32_t next = ticks.load() + 1;
  if (next >= kTicksPerDay) {
    next = 0;
    std::atomic_ref<uint8_t>(m.memory().AtLinear<uint8_t>(bda::kMidnightFlag)).store(1);
  }
  ticks.store(next);
  Regs user;
  m.Int(0x1C, user);
}

void UserTick(Regs&) {}

void TimeOfDay(Regs& r) {
  Machine& m = Machine::Current();
  switch (r.ah()) {
    case 0x00: {
      m.VirtualClockRead();
      period_services::Charge(m, period_services::Service::kTickRead);
      const uint32_t ticks = ReadTickCount(m);
      r.cx = uint16_t(ticks >> 16);
      r.dx = uint16_t(ticks);
      auto flag = std::atomic_ref<uint8_t>(m.memory().AtLinear<uint8_t>(bda::kMidnightFlag));
      r.set_al(flag.load() ? flag.exchange(0) : 0);
      break;
    }
    case 0x01:
      WriteTickCount(m, uint32_t(r.cx) << 16 | r.dx);
      std::atomic_ref<uint8_t>(m.memory().AtLinear<uint8_t>(bda::kMidnightFlag)).store(0);
      break;
    default:
      r.set_carry(true);
      break;
  }
}

}  // namespace

uint32_t ReadTickCount(Machine& m) { return TickWord(m).load(); }
void WriteTickCount(Machine& m, uint32_t ticks) { TickWord(m).store(ticks); }

uint32_t TicksForSecondOfDay(double seconds) {
  const auto ticks = uint32_t(seconds * MachineClock::kPitHz / MachineClock::kCountsPerTick);
  return ticks < kTicksPerDay ? ticks : kTicksPerDay - 1;
}

void Install(Machine& m) {
  m.SetBuiltinHandler(0x08, Irq0);
  m.SetBuiltinHandler(0x1C, UserTick);
  m.SetBuiltinHandler(0x1A, TimeOfDay);
}

}  // namespace vt::bios_timer
