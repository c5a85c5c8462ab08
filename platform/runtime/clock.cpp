#include "platform/runtime/clock.h"

#include <atomic>

#include "platform/bios/bios_data_area.h"
#include "platform/machine.h"

namespace vt::rt {
namespace {

constexpr int32_t kTicksPerDay = 1573040;
int32_t g_start = 0;
int32_t g_midnights = 0;

uint32_t BiosTicks(bool* midnight) {
  Machine& m = Machine::Current();
  Regs r;
  r.ax = 0x0000;
  m.Int(0x1A, r);
  *midnight = r.al() != 0;
  return uint32_t(r.cx) << 16 | r.dx;
}

}  // namespace

int32_t Clock() {
  bool midnight = false;
  const uint32_t ticks = BiosTicks(&midnight);
  if (midnight) {
    Machine& m = Machine::Current();
    std::atomic_ref<uint8_t>(m.memory().AtLinear<uint8_t>(bda::kMidnightFlag)).store(1);
    Regs date;
    date.ax = 0x2A00;
    m.Int(0x21, date);
    ++g_midnights;
  }
  return int32_t(int64_t(ticks) + int64_t(g_midnights) * kTicksPerDay - g_start);
}

void SetClockStart() {
  g_midnights = 0;
  g_start = 0;
  g_start = Clock();
}

}  // namespace vt::rt
