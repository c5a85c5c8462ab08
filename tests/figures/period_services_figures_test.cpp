// The BIOS services' period costs as the clock shows them, and the disk and text output
// tests run through the shell engine on a period XT: each figure lies in the band worked
// out by hand from the cost table and the drive's mechanics, and a second run repeats it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/program.h"
#include "platform/time/period_services.h"
#include "shell/language_strings.h"
#include "shell/shell.h"

namespace vt {
namespace {

using period_services::Service;

TEST(PeriodServicesTest, EachServiceMovesTheClockByItsCost) {
  struct Case {
    const char* what;
    const char* processor;
    std::function<void(Machine&)> call;
    uint64_t cycles;
    DisplayAdapter display = DisplayAdapter::kVga;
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
  auto slow_io = [](Machine& m) {
    m.io().Out(0x70, 0x0F);
    m.io().In(0x71);
    m.io().In(0x64);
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
      // The same on the CGA, whose BIOS waits for the retrace too: 8.344 ms at 1.193182 MHz.
      {"write string with a scroll on the CGA, 8088", "8088", int10(0x1300, 0x0007, 80, 24 << 8),
       640 + 80 * 1524 + 600 + 2000 * 41 + 9956, DisplayAdapter::kCga},
      // A CMOS register and the keyboard controller's status: 4 wait states each on the AT.
      {"CMOS and keyboard controller, 80286", "80286", slow_io, 3 * 4},
  };
  // A later board's slow bus: 720 ns, less the processor's own 2 clocks.
  EXPECT_EQ(period_services::SlowIoWaitCycles(period_services::ModelClass::k80386, 25000000), 18u - 2);
  EXPECT_EQ(period_services::SlowIoWaitCycles(period_services::ModelClass::k80486, 33000000), 24u - 2);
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
    EXPECT_EQ(m.clock().PitCounts() - before, c.cycles);
  }
}

// The shipped XT's machine on the period clock.
constexpr char kPeriodXt[] = R"([machine]
processor = "8088"
fpu = false
extended_kb = 0
xms = false
display = "cga"
monitor = "colour"
dos_version = "3.30"
clock = "period"
start_time = "10:00:00"

[[disk]]
cylinders = 306
heads = 4
sectors = 17
track_to_track_us = 20000
average_us = 85000
full_stroke_us = 205000
)";

class TakeDefaults : public ScriptedPolicy {
 public:
  std::optional<std::vector<std::string>> EditDialog(const DialogRequest& request) override {
    std::vector<std::string> values;
    for (const auto& field : request.fields) values.push_back(field.value);
    return values;
  }
};

std::map<std::string, uint64_t> QuickRun(const char* group, const char* test) {
  std::string error;
  const auto profile = ParseMachineProfile(kPeriodXt, &error);
  EXPECT_TRUE(profile) << error;
  if (!profile) return {};
  rt::ProgramContext program(sizeof(ShellData), Machine::Create(*profile));
  program.machine().set_quick_factor(10);
  LanguageStrings strings;
  EXPECT_TRUE(strings.Open(Machine::ProgramDirectory() + "/VOXSTR.LNG"));
  TakeDefaults policy;
  Shell shell(program, policy, &strings, nullptr);
  if (!shell.LoadModule(LoadedModule::PathFor(Machine::ProgramDirectory(), group), &error)) {
    ADD_FAILURE() << error;
    return {};
  }
  EXPECT_TRUE(shell.RunTest(test).Succeeded()) << test;
  shell.EndGroup();
  std::map<std::string, uint64_t> figures;
  for (const ResultItem& item : shell.results().items())
    if (item.has_value) figures[item.id] = item.value;
  return figures;
}

TEST(PeriodServicesFiguresTest, TheXtsDiskAndTextFiguresLieInTheirHandWorkedBands) {
  struct Band {
    const char* group;
    const char* test;
    const char* figure;
    uint64_t low, high;
  } bands[] = {
      // A pass writes 1920 characters with one INT 10h: 640 + 1920 x 1524 clocks, and
      // reads the clock (415): 2927135 clocks at 4.772727 MHz, 0.6133 s or 11.17 ticks.
      // The quick run's 18 ticks take two passes, 22.3 ticks, timed as 22 or 23: the
      // figure 2 x 19200 / (ticks x 10000 / 1820) is 320 or 304.
      {"GLYPHS", "KORVA GLYPHS001", "KORVA GLYPHS001", 300, 325},
      // A seek between cylinders 0 and 1 takes the track-to-track 20 ms and INT 13h's
      // 4925 clocks (1.032 ms): 21.03 ms, in hundredths; a pass of 1000 seeks is timed
      // to a tick (0.055 ms a seek).
      {"SEEKER", "KORVA SEEKER001", "KORVA SEEKER001", 2095, 2112},
      // 512-byte records read in order: each DOS call (1315 + 3750 + 4925 clocks, 2.09
      // ms) starts after the next sector at 3:1 has come (2.94 ms after the last one's
      // start, the controller done at 2.18): one sector a revolution and three slots,
      // 19.61 ms, 25.5 KB/s (in hundredths); the seek to the next cylinder every 68
      // sectors takes 20 ms and half a turn, about 1 % more.
      {"STREAM", "KORVA STREAM127", "KORVA STREAM134", 2450, 2560},
  };
  for (const Band& b : bands) {
    SCOPED_TRACE(b.figure);
    const auto first = QuickRun(b.group, b.test);
    ASSERT_TRUE(first.count(b.figure));
    EXPECT_GE(first.at(b.figure), b.low);
    EXPECT_LE(first.at(b.figure), b.high);
    EXPECT_EQ(QuickRun(b.group, b.test), first);
  }
}

}  // namespace
}  // namespace vt
