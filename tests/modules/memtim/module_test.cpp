// Both builds of the module driven through the shell's loop, as vantor drives them:
// reply sequences, memory loans, the lock table, refusals, errors and cancels.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "modules/memtim/memtim_data.h"
#include "shell/run/shell.h"
#include "shell/texts/language_strings.h"
#include "strings/shell_string_objects.h"
#include "tests/support/module_harness.h"
#include "platform/devices/pic.h"

namespace vt {
namespace {

// A person at the keyboard who goes on after every error box.
class PatientPolicy : public ScriptedPolicy {
 public:
  bool interactive() const override { return true; }
};

struct Reply {
  int16_t id;
  std::string text;
  friend bool operator==(const Reply&, const Reply&) = default;
};

class MemtimModuleTest : public testing_support::ModuleHarnessWith<PatientPolicy> {
 protected:
  static MachineProfile EightMegabytes() {
    MachineProfile p;
    p.extended_kb = 8192 - 64;
    return p;
  }

  void Start(MachineProfile p, const char* module = "MEMTIM", bool exchange_strings = true) {
    p.virtual_clock = true;
    MakeShell(p, VT_BIN_DIR "/VOXSTR.LNG");
    // Each capture of the timer moves the clock on: every block takes counts, so every
    // figure measures something.
    machine().SetVirtualStepPerRead(8);
    Load(std::string(VT_BIN_DIR "/") + module + ".so");
    if (exchange_strings) ExchangeStrings("KORVA MEMTIM002");
  }

  memtim::MemtimData& Module() {
    return program_->machine().memory().at<memtim::MemtimData>(FarPtr{0, shell_->module()->data_segment()});
  }
  std::vector<std::string> Texts(bool request, int16_t id) const {
    std::vector<std::string> texts;
    for (const auto& e : shell_->transcript())
      if (e.request == request && e.id == id) texts.push_back(e.text);
    return texts;
  }
  std::string String(uint16_t n) { return strings_->Text(StringId(11, n)); }
  uint16_t XmsFreeKb() {
    Regs r;
    r.set_ah(0x08);
    program_->machine().code().FarCall<InterruptHandler>(FarProc{0xD100, 0xF000}, r);
    return r.dx;
  }
};

TEST_F(MemtimModuleTest, FirstRunAsksForModuleElevenAfterTheProbesRan) {
  Start(MachineProfile{}, "MEMTIM", false);
  EXPECT_EQ(+Module().Exported.initDone, 0);
  shell_->RunTest("KORVA MEMTIM032");
  ASSERT_GE(shell_->transcript().size(), 2u);
  EXPECT_EQ(ReplyIds().front(), MSG_STRINGS_WANTED);
  EXPECT_EQ(Texts(false, MSG_STRINGS_WANTED).front(), "11");
  EXPECT_EQ(+Module().Exported.initDone, 1);
  EXPECT_EQ(+Module().processor, 9);
  EXPECT_EQ(+Module().XMS_here, 1);
}

TEST_F(MemtimModuleTest, AddressRecordsAndUnknownIdsAreDoneAtOnce) {
  Start(MachineProfile{});
  for (const char* id : {"KORVA MEMTIM002", "KORVA MEMTIM018", "KORVA MEMTIM036"}) {
    shell_->ClearTranscript();
    shell_->RunTest(id);
    EXPECT_EQ(ReplyIds(), std::vector<int16_t>{MSG_DONE}) << id;
    EXPECT_EQ(+Module().Step, 0);
  }
}

TEST_F(MemtimModuleTest, ExtendedTestsReportRateStartAndEnd) {
  const struct {
    const char* what;
    MachineProfile profile;
    const char* test;
    std::vector<int16_t> replies;
    std::vector<std::string> results;
  } cases[] = {
      {"read with XMS: no memory asked for", [] { auto p = EightMegabytes(); return p; }(), "KORVA MEMTIM001",
       {MSG_STATUS, MSG_NULL, MSG_NULL, MSG_NULL, MSG_RESULT, MSG_NULL, MSG_RESULT, MSG_RESULT, MSG_DONE},
       {"KORVA MEMTIM002 1048576", "KORVA MEMTIM003 9433088"}},
      {"write without XMS", [] { auto p = EightMegabytes(); p.xms = false; return p; }(), "KORVA MEMTIM004",
       {MSG_STATUS, MSG_NULL, MSG_NULL, MSG_NULL, MSG_RESULT, MSG_NULL, MSG_RESULT, MSG_RESULT, MSG_DONE},
       {"KORVA MEMTIM005 1048576", "KORVA MEMTIM006 9433088"}},
      {"write above a RAM disk", [] { auto p = EightMegabytes(); p.xms = false; p.ramdisk_kb = 256; return p; }(),
       "KORVA MEMTIM010",
       {MSG_STATUS, MSG_NULL, MSG_NULL, MSG_NULL, MSG_RESULT, MSG_NULL, MSG_RESULT, MSG_RESULT, MSG_DONE},
       {"KORVA MEMTIM011 1310720", "KORVA MEMTIM012 9433088"}},
      {"write through the lock table", [] { auto p = EightMegabytes(); p.xms_free_handles = 10; return p; }(),
       "KORVA MEMTIM016",
       {MSG_STATUS, MSG_NULL, MSG_GET_MEMORY, MSG_NULL, MSG_NULL, MSG_RESULT, MSG_FREE_MEMORY, MSG_RESULT, MSG_RESULT,
        MSG_DONE},
       {"KORVA MEMTIM017 0", "KORVA MEMTIM018 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.profile);
    program_->machine().SetVirtualStepPerRead(0);
    const TestOutcome outcome = shell_->RunTest(c.test).outcome;
    // On a clock that stands still every block takes 0 counts: a rate of 0 with its
    // note, which measured nothing.
    EXPECT_EQ(outcome.Kind(), OutcomeKind::kFailed);
    EXPECT_FALSE(outcome.measured_nothing.empty());
    EXPECT_EQ(ReplyIds(), c.replies);
    const auto results = Texts(false, MSG_RESULT);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], std::string(c.test) + " 0");
    // With an XMS driver a write test finds no range: its zeros stand for nothing.
    const bool range_found = !c.profile.xms || std::string(c.test) == "KORVA MEMTIM001";
    for (const auto& item : shell_->results().items()) {
      EXPECT_EQ(item.note, item.id == c.test ? String(54) : "") << item.id;
      EXPECT_EQ(item.no_figure, item.id == c.test || range_found ? "" : String(56)) << item.id;
    }
    EXPECT_EQ(std::vector<std::string>(results.begin() + 1, results.end()), c.results);
    EXPECT_EQ(shell_->lent_blocks(), 0u);
  }
  // The lock table asked for one 8-byte entry per free handle, and gave everything back.
  EXPECT_EQ(Texts(false, MSG_GET_MEMORY), std::vector<std::string>{"24"});
  EXPECT_EQ(+Module().BlocksTimed, 2031u);
  EXPECT_EQ(XmsFreeKb(), 8128);
}

TEST_F(MemtimModuleTest, AnEightyTwoEightySixWithTheDefaultMemoryEndsItsRangesWithinItsSixteenMegabytes) {
  // Memory past 16 MiB would wrap on the 80286's 24-bit bus onto the vectors and the
  // BIOS data area, the reset vector with them.
  for (const auto& [test, extra, end_item] : {std::tuple{"KORVA MEMTIM001", "", "KORVA MEMTIM003"},
                                              std::tuple{"KORVA MEMTIM004", "xms = false\n", "KORVA MEMTIM006"}}) {
    SCOPED_TRACE(test);
    std::string error;
    const auto p286 = ParseMachineProfile(std::string("[machine]\nprocessor = \"80286\"\n") + extra, &error);
    ASSERT_TRUE(p286) << error;
    Start(*p286);
    ASSERT_TRUE(shell_->RunTest(test).outcome.Succeeded());
    const auto results = Texts(false, MSG_RESULT);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[2], std::string(end_item) + " 16773120");  // FFF000h: the last 4 KB block starts there
  }
}

TEST_F(MemtimModuleTest, ConventionalRequestShrinksByOneBlockPerRefusal) {
  const struct {
    std::vector<int> refused;
    size_t requests;
    uint32_t blocks;  // 0: nothing timed, no result
    bool no_memory_status;
  } cases[] = {
      {{}, 1, 14, false},
      {{1, 2}, 3, 12, false},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 15, 0, true},  // one block granted
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16, 0, true},  // the zero-byte request granted
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 16, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requests);
    policy_.refused_loans = c.refused;
    policy_.cancel_on_error = false;
    Start(MachineProfile{});
    policy_.errors_seen.clear();
    Module().BlocksTimed = 0;
    shell_->RunTest("KORVA MEMTIM033");
    const auto requests = Texts(false, MSG_GET_MEMORY);
    ASSERT_EQ(requests.size(), c.requests);
    for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(requests[i], std::to_string(15364 - 1024 * i));
    EXPECT_EQ(Texts(false, MSG_RESULT).size(), c.blocks ? 1u : 0u);
    EXPECT_EQ(+Module().BlocksTimed, c.blocks);
    EXPECT_EQ(policy_.errors_seen.size(), c.refused.size());
    const auto statuses = Texts(false, MSG_STATUS);
    EXPECT_EQ(statuses.back() == String(52), c.no_memory_status);
    EXPECT_EQ(shell_->lent_blocks(), 0u);
  }
}

TEST_F(MemtimModuleTest, TestsTheMachineCannotRunAreNotApplicableWithTheirReason) {
  MachineProfile p286 = EightMegabytes();
  p286.processor = "80286";
  MachineProfile p8088;
  p8088.processor = "8088";
  p8088.extended_kb = 0;
  MachineProfile no_extended;  // an 80486 whose CMOS and BIOS report none
  no_extended.cmos_extended_kb = 0;
  no_extended.bios_extended_kb = 0;
  no_extended.xms = false;
  auto display = [](DisplayAdapter d) {
    MachineProfile p;
    p.display = d;
    return p;
  };
  const struct {
    const char* what;
    MachineProfile profile;
    const char* test;
    uint16_t string;  // 0: a figure
  } cases[] = {
      {"32-bit extended read on an 80286", p286, "KORVA MEMTIM013", 47},
      {"32-bit ROM read on an 80286", p286, "KORVA MEMTIM027", 47},
      {"extended read on an 8088", p8088, "KORVA MEMTIM001", 55},
      {"extended write on an 8088 with an XMS driver", p8088, "KORVA MEMTIM004", 55},
      {"32-bit extended write on an 8088", p8088, "KORVA MEMTIM016", 55},
      {"extended read without extended memory", no_extended, "KORVA MEMTIM007", 55},
      {"ROM read on an 8088", p8088, "KORVA MEMTIM025", 0},
      {"graphics on an MDA", display(DisplayAdapter::kMonochrome), "KORVA MEMTIM019", 49},
      {"text on an MDA", display(DisplayAdapter::kMonochrome), "KORVA MEMTIM028", 0},
      {"graphics on a CGA", display(DisplayAdapter::kCga), "KORVA MEMTIM020", 0},
      {"graphics on a Hercules card", display(DisplayAdapter::kHercules), "KORVA MEMTIM021", 0},
      {"graphics on a Hercules Plus", display(DisplayAdapter::kHerculesPlus), "KORVA MEMTIM019", 0},
      {"graphics on an InColor", display(DisplayAdapter::kInColor), "KORVA MEMTIM019", 0},
      {"text on an InColor", display(DisplayAdapter::kInColor), "KORVA MEMTIM030", 0},
      {"graphics on an EGA", display(DisplayAdapter::kEga), "KORVA MEMTIM022", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.profile);
    const TestOutcome outcome = shell_->RunTest(c.test).outcome;
    EXPECT_TRUE(outcome.Acceptable());
    EXPECT_TRUE(policy_.errors_seen.empty());
    EXPECT_EQ(ReplyIds().back(), MSG_DONE);
    EXPECT_EQ(shell_->lent_blocks(), 0u);
    if (c.string) {
      EXPECT_EQ(outcome.not_applicable, String(c.string));
      EXPECT_TRUE(Texts(false, MSG_RESULT).empty());
      EXPECT_EQ(outcome.last_status, String(c.string));
    } else {
      EXPECT_EQ(outcome.not_applicable, "");
      EXPECT_EQ(Texts(false, MSG_RESULT).size(), 1u);
    }
  }
  // The 80286 times 16-bit accesses with the reset return.
  Start(p286, "MEMTIF");
  EXPECT_TRUE(shell_->RunTest("KORVA MEMTIM007").outcome.Succeeded());
  EXPECT_EQ(Texts(false, MSG_RESULT).size(), 3u);
  EXPECT_EQ(+Module().ReturnRoutine, 0);
}

TEST_F(MemtimModuleTest, KernelFailuresEndTheExtendedTestWithTheirText) {
  MachineProfile v86 = EightMegabytes();
  v86.virtual_8086 = true;
  MachineProfile parity = EightMegabytes();
  parity.faults = {FaultSpec{"memory.parity", 5}};
  MachineProfile exception = EightMegabytes();
  exception.faults = {FaultSpec{"pm.exception", 7}};
  const struct {
    MachineProfile profile;
    uint16_t string;
  } cases[] = {{v86, 44}, {parity, 43}, {exception, 45}};
  for (const auto& c : cases) {
    for (const char* module : {"MEMTIM", "MEMTIF"}) {
      SCOPED_TRACE(std::string(module) + " 11:" + std::to_string(c.string));
      policy_.errors_seen.clear();
      Start(c.profile, module);
      policy_.cancel_on_error = false;
      policy_.cancel_before_request = 7;  // after the error and the step run again
      const TestOutcome outcome = shell_->RunTest("KORVA MEMTIM007").outcome;
      policy_.cancel_before_request = 0;
      EXPECT_TRUE(outcome.cancelled);
      ASSERT_FALSE(policy_.errors_seen.empty());
      EXPECT_EQ(policy_.errors_seen.front(), String(c.string));
      // After the error the next run request starts again at step 1, without a status line.
      const auto& events = shell_->transcript();
      auto error = std::find_if(events.begin(), events.end(), [](const ShellEvent& e) { return !e.request && e.id == MSG_ERROR; });
      ASSERT_LT(error + 2, events.end());
      EXPECT_TRUE((error + 1)->request && (error + 1)->id == MSG_RUN_TEST);
      EXPECT_EQ((error + 2)->id, MSG_NULL);
      const auto ids = ReplyIds();
      EXPECT_EQ(std::count(ids.begin(), ids.end(), int16_t(MSG_STATUS)), 4);  // one, then the cancel's three
      EXPECT_FALSE(program_->machine().protected_mode().protected_mode());
    }
  }
}

TEST_F(MemtimModuleTest, CancelReleasesTheLockTableAndTheNextRunStartsAfresh) {
  policy_.cancel_before_request = 5;  // after the lock table was loaded
  MachineProfile p = EightMegabytes();
  Start(p);
  const TestOutcome outcome = shell_->RunTest("KORVA MEMTIM004").outcome;
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(shell_->lent_blocks(), 0u);
  EXPECT_EQ(XmsFreeKb(), 8128);
  EXPECT_EQ(Texts(false, MSG_STATUS).at(2), String(3));
  policy_.cancel_before_request = 0;
  shell_->ClearTranscript();
  EXPECT_TRUE(shell_->RunTest("KORVA MEMTIM004").outcome.Succeeded());
  EXPECT_EQ(ReplyIds().front(), MSG_STATUS);
}

// The fast return leaves the interrupt controllers where the BIOS keeps them in real
// mode, so the timer's tick reaches INT 08h again.
TEST_F(MemtimModuleTest, BothReturnsLeaveTheInterruptControllersAtTheRealModeBases) {
  for (const char* module : {"MEMTIM", "MEMTIF"}) {
    SCOPED_TRACE(module);
    TearDown();
    Start(EightMegabytes(), module);
    ASSERT_TRUE(shell_->RunTest("KORVA MEMTIM001").outcome.Succeeded());
    EXPECT_EQ(+Module().ReturnRoutine, std::string(module) == "MEMTIF" ? 1 : 0);
    EXPECT_EQ(program_->machine().pic().master_base(), 0x08);
    EXPECT_EQ(program_->machine().pic().slave_base(), 0x70);
  }
}

}  // namespace
}  // namespace vt
