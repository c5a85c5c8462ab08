// The disk and text output tests run through the shell engine on a period XT: each
// figure lies in the band worked out by hand from the services' cost table and the
// drive's mechanics, and a run on a fresh machine repeats it to the digit.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/program.h"
#include "shell/texts/language_strings.h"
#include "shell/run/shell.h"
#include "tests/support/scripted_policy.h"

namespace vt {
namespace {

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
  EXPECT_TRUE(shell.RunTest(test).outcome.Succeeded()) << test;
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
      // 2365 clocks (0.496 ms): 20.50 ms, in hundredths; a pass of 1000 seeks is timed
      // to a tick (0.055 ms a seek).
      {"SEEKER", "KORVA SEEKER001", "KORVA SEEKER001", 2040, 2058},
      // 512-byte records read in order: each DOS call (1315 + 3750 + 150 + 4925 clocks,
      // 2.12 ms) starts after the next sector at 3:1 has come (2.94 ms after the last one's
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
