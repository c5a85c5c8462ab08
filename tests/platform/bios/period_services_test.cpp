// The BIOS and DOS services' period costs as the clock shows them, one case per
// service worked out by hand from the cost table.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/machine.h"
#include "platform/runtime/program.h"
#include "platform/time/period_services.h"

namespace vt {
namespace {

TEST(PeriodServicesTest, EachServiceMovesTheClockByItsCost) {
  struct Case {
    const char* what;
    const char* processor;
    std::function<void(Machine&)> call;
    uint64_t cycles;
    DisplayAdapter display = DisplayAdapter::kVga;
    uint64_t wait_counts = 0;  // time that is not the processor's
  };
  auto int10 = [](uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    return [=](Machine& m) {
      Regs r;
      r.ax = ax;
      r.bx = bx;
      r.cx = cx;
      r.dx = dx;
      // Text for the write string: printable characters.
      r.es = 0x5000;
      std::memset(m.memory().Span(FarPtr{0, 0x5000}, 80), 'A', 80);
      m.Int(0x10, r);
    };
  };
  auto simple = [](uint8_t vector, uint16_t ax) {
    return [=](Machine& m) {
      Regs r;
      r.ax = ax;
      m.Int(vector, r);
    };
  };
  const Case cases[] = {
      // 20 instructions at 15 clocks, INT 71 and IRET 44.
      {"tick read, 8088", "8088", simple(0x1A, 0x0000), 20 * 15 + 115},
      // 80 instructions at 5 clocks, INT 23 and IRET 17.
      {"DOS call, 80286", "80286", simple(0x21, 0x3000), 80 * 5 + 40},
      {"video call, 80286", "80286", int10(0x0F00), 35 * 5 + 40},
      // 35 at 4.5, INT 37 and IRET 22; ten characters of 100 instructions and a VGA store (20).
      {"ten characters, 80386", "80386", int10(0x0941, 0x0007, 10), 157 + 59 + 10 * (450 + 20)},
      {"key check, 80486", "80486", simple(0x16, 0x0100), 15 * 2 + 45},
      // Write string of 80 characters from row 24, column 0: the line fills and the
      // screen scrolls once, 2000 cells of 41 clocks and the call's 40 instructions.
      {"write string with a scroll, 8088", "8088", int10(0x1300, 0x0007, 80, 24 << 8),
       640 + 80 * 1524 + 600 + 2000 * 41},
      // The same on the CGA, whose BIOS waits for the retrace too: 8.344 ms.
      {"write string with a scroll on the CGA, 8088", "8088", int10(0x1300, 0x0007, 80, 24 << 8),
       640 + 80 * 1524 + 600 + 2000 * 41, DisplayAdapter::kCga, 9956},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MachineProfile p;
    p.processor = c.processor;
    p.display = c.display;
    p.virtual_clock = p.period_clock = true;
    p.cpu_hz = MachineClock::kPitHz;  // a clock per PIT count
    rt::ProgramContext program(16, Machine::Create(p));
    Machine& m = program.machine();
    int10(0x0003)(m);  // 80 x 25 text
    m.AdvanceToTickBoundary();
    const uint64_t before = m.clock().PitCounts();
    c.call(m);
    // The processor's clocks with the board's refresh share (the charges' fractions
    // carried: within a count), then the wait.
    const uint64_t counts = WithRefresh(PeriodClock::RefreshClocks(m.processor().kind()), p.cpu_hz, c.cycles);
    EXPECT_NEAR(double(m.clock().PitCounts() - before), double(counts + c.wait_counts), 1.0);
  }
}

}  // namespace
}  // namespace vt
