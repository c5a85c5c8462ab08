// Every module driven through the shell engine on the virtual clock, as a quick vantor
// run drives it: each final figure rests on the counts of the clock its timed interval
// took (noted before its result reply), none is 0 unless its formula makes it so, and
// a second run gives the same figures on the same counts.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/program.h"
#include "platform/runtime/result_note.h"
#include "shell/run/shell.h"
#include "shell/texts/language_strings.h"
#include "strings/lng_format.h"
#include "tests/support/scripted_policy.h"

namespace vt {
namespace {

constexpr uint32_t kQuickFactor = 10;  // as vantor --quick
constexpr double kTickSeconds = double(MachineClock::kCountsPerTick) / MachineClock::kPitHz;
constexpr double kTimerCountSeconds = 1.0 / MachineClock::kPitHz;
// One step of the default virtual clock (10 ms) in timer counts.
const uint64_t kStepCounts = uint64_t(MachineProfile{}.clock_step_us) * MachineClock::kPitHz / 1000000;
constexpr uint32_t kAddressUnit = StringId(11, 5);  // MEMTIM's range records: addresses, not timed

// Takes every dialog as it is shown.
class AcceptingPolicy : public ScriptedPolicy {
 public:
  std::optional<std::vector<std::string>> EditDialog(const DialogRequest& request) override {
    std::vector<std::string> values;
    for (const auto& field : request.fields) values.push_back(field.value);
    return values;
  }
};

struct Figure {
  std::string id;
  uint32_t unit_string;
  uint64_t value;
  std::optional<rt::ResultBasis> basis;
};

bool SameFigures(const std::vector<Figure>& a, const std::vector<Figure>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].value != b[i].value || a[i].basis.has_value() != b[i].basis.has_value())
      return false;
    if (a[i].basis && (a[i].basis->counts != b[i].basis->counts || a[i].basis->clock != b[i].basis->clock))
      return false;
  }
  return true;
}

struct ModuleRun {
  const char* group;
  std::vector<const char*> tests;
  const char* clock;
  double count_seconds;
};

// The selection of each module: every kind of test it has, each in its shortest form.
const ModuleRun kRuns[] = {
    {"STREAM", {"KORVA STREAM127"}, "tick", kTickSeconds},
    {"SEEKER", {"KORVA SEEKER001", "KORVA SEEKER002", "KORVA SEEKER003"}, "tick", kTickSeconds},
    {"MEMTIM",
     {"KORVA MEMTIM001", "KORVA MEMTIM004", "KORVA MEMTIM019", "KORVA MEMTIM025", "KORVA MEMTIM028",
      "KORVA MEMTIM033"},
     "timer count",
     kTimerCountSeconds},
    {"MEMTIF", {"KORVA MEMTIM007", "KORVA MEMTIM010", "KORVA MEMTIM024", "KORVA MEMTIM027", "KORVA MEMTIM035"},
     "timer count",
     kTimerCountSeconds},
    {"PIXELS",
     {"KORVA PIXELS001", "KORVA PIXELS002", "KORVA PIXELS003", "KORVA PIXELS004", "KORVA PIXELS005",
      "KORVA PIXELS006", "KORVA PIXELS007", "KORVA PIXELS008", "KORVA PIXELS009"},
     "tick",
     kTickSeconds},
    {"GLYPHS", {"KORVA GLYPHS001", "KORVA GLYPHS002", "KORVA GLYPHS003", "KORVA GLYPHS004", "KORVA GLYPHS005"},
     "tick",
     kTickSeconds},
    {"ALUSET",
     {"KORVA ALUSET001", "KORVA ALUSET002", "KORVA ALUSET003", "KORVA ALUSET004", "KORVA ALUSET007",
      "KORVA ALUSET008", "KORVA ALUSET009", "KORVA ALUSET010"},
     "tick",
     kTickSeconds},
};

// A quick run of the module's selection on a fresh machine with the default virtual clock.
std::vector<Figure> RunOnVirtualClock(const ModuleRun& run) {
  MachineProfile profile;
  profile.virtual_clock = true;
  profile.start_time = "10:00:00";
  rt::ProgramContext program(sizeof(ShellData), Machine::Create(profile));
  program.machine().SetVirtualClockStep(profile.clock_step_us);
  program.machine().set_quick_factor(kQuickFactor);
  LanguageStrings strings;
  EXPECT_TRUE(strings.Open(Machine::ProgramDirectory() + "/VOXSTR.LNG"));
  AcceptingPolicy policy;
  Shell shell(program, policy, &strings, nullptr);
  std::string error;
  if (!shell.LoadModule(LoadedModule::PathFor(Machine::ProgramDirectory(), run.group), &error)) {
    ADD_FAILURE() << error;
    return {};
  }
  for (const char* test : run.tests) EXPECT_TRUE(shell.RunTest(test).outcome.Succeeded()) << test;
  shell.EndGroup();
  std::vector<Figure> figures;
  for (const ResultItem& item : shell.results().items())
    if (item.has_value) figures.push_back({item.id, item.unit_string, item.value, item.basis});
  return figures;
}

TEST(VirtualClockFiguresTest, EveryFigureIsMeasuredOnItsCountsAndRepeats) {
  for (const ModuleRun& run : kRuns) {
    SCOPED_TRACE(run.group);
    const std::vector<Figure> first = RunOnVirtualClock(run);
    EXPECT_GE(first.size(), run.tests.size());
    for (const Figure& f : first) {
      SCOPED_TRACE(f.id);
      if (f.unit_string == kAddressUnit) {
        EXPECT_FALSE(f.basis.has_value());
        continue;
      }
      EXPECT_GT(f.value, 0u);
      ASSERT_TRUE(f.basis.has_value());
      EXPECT_GT(f.basis->counts, 0u);
      EXPECT_EQ(f.basis->clock, run.clock);
      EXPECT_DOUBLE_EQ(f.basis->count_seconds, run.count_seconds);
      // A 4 KB block between two timer reads takes exactly the one step the second read makes.
      if (f.basis->clock == "timer count") {
        EXPECT_EQ(f.basis->counts % kStepCounts, 0u);
      }
    }
    EXPECT_TRUE(SameFigures(first, RunOnVirtualClock(run)));
  }
}

}  // namespace
}  // namespace vt
