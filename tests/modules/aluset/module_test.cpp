// ALUSET.so driven through the shell's loop, as vantor drives it: reply sequences,
// cancels, spawn failures, children that finish, are killed, or are missing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/runtime/clock.h"
#include "platform/runtime/format.h"
#include "shell/results/run_record.h"
#include "shell/run/shell.h"
#include "shell/texts/language_strings.h"
#include "strings/shell_string_objects.h"
#include "tests/support/module_harness.h"

namespace vt {
namespace {

constexpr const char* kModulePath = VT_BIN_DIR "/ALUSET.so";
constexpr const char* kLanguagePath = VT_BIN_DIR "/VOXSTR.LNG";

std::string WithName(std::string format, const std::string& name) {
  return format.replace(format.find("%s"), 2, name);
}

struct Reply {
  int16_t id;
  std::string text;
  friend bool operator==(const Reply&, const Reply&) = default;
};

class AlusetModuleTest : public testing_support::ModuleHarness {
 protected:
  struct Setup {
    bool real_clock = false;            // real clock, minimum times scaled to ten ticks
    std::vector<FaultSpec> faults;
    uint16_t paragraphs_below = 0;      // memory taken before the module is loaded
    bool exchange_strings = true;       // run the strings exchange before the test
    const char* processor = "80486";
    bool fpu = true;
    uint32_t period_hz = 0;             // the period clock at this processor rate
  };

  void Start(const Setup& s) {
    MachineProfile p;
    p.virtual_clock = !s.real_clock;
    p.start_time = "10:00:00";
    p.faults = s.faults;
    p.processor = s.processor;
    p.fpu = s.fpu;
    p.period_clock = s.period_hz != 0;
    p.cpu_hz = s.period_hz;
    MakeShell(p, kLanguagePath);
    Machine& m = machine();
    if (s.real_clock)
      m.set_quick_factor(18);  // ten ticks
    else if (!p.period_clock)
      m.SetVirtualStepPerRead(MachineClock::kCountsPerTick);
    if (s.paragraphs_below) m.mcb().Allocate(s.paragraphs_below, m.psp());
    Load(kModulePath);
    if (s.exchange_strings) ExchangeStrings("KORVA ALUSET005");
  }

  std::vector<Reply> RepliesFrom(size_t first) const {
    std::vector<Reply> all;
    for (const auto& e : shell_->transcript())
      if (!e.request) all.push_back({e.id, e.text});
    return std::vector<Reply>(all.begin() + std::min(first, all.size()), all.end());
  }
  std::string RequestText(int16_t id) const {
    for (const auto& e : shell_->transcript())
      if (e.request && e.id == id) return e.text;
    return "";
  }
  std::string ReplyText(int16_t id) const {
    for (const auto& e : shell_->transcript())
      if (!e.request && e.id == id) return e.text;
    return "";
  }
  // The texts of a vector of far text pointers in machine memory.
  std::vector<std::string> Vector(FarPtr p) {
    std::vector<std::string> texts;
    MachineMemory& mem = program_->machine().memory();
    for (FarPtr entry; !(entry = mem.at<FarPtr>(p)).IsNull(); p = p + 4) texts.emplace_back(mem.CString(entry));
    return texts;
  }
  uint64_t Value(const std::string& test) const {
    for (const auto& item : shell_->results().items())
      if (item.id == test && item.has_value) return item.value;
    ADD_FAILURE() << "no result for " << test;
    return 0;
  }
};

TEST_F(AlusetModuleTest, FirstRunRequestAsksForStringModuleFive) {
  Setup s;
  s.exchange_strings = false;
  Start(s);
  shell_->RunTest("KORVA ALUSET007");
  const auto replies = RepliesFrom(0);
  ASSERT_GE(replies.size(), 3u);
  EXPECT_EQ(replies[0], (Reply{MSG_STRINGS_WANTED, "5"}));
  EXPECT_EQ(replies[1].id, MSG_STRINGS_WANTED);  // 51 loads no reply of its own
  EXPECT_EQ(replies[2], (Reply{MSG_STATUS, "Running String sort"}));
}

TEST_F(AlusetModuleTest, ReservedTestsAnswerDoneAtOnce) {
  Start({});
  for (const char* test : {"KORVA ALUSET005", "KORVA ALUSET006", "KORVA ALUSET011"}) {
    shell_->ClearTranscript();
    shell_->RunTest(test);
    EXPECT_EQ(ReplyIds(), std::vector<int16_t>{MSG_DONE}) << test;
  }
  EXPECT_TRUE(shell_->results().items().empty());
}

TEST_F(AlusetModuleTest, ReplySequencesOfTheThreeKindsOfTest) {
  Start({});
  const struct {
    const char* test;
    std::vector<int16_t> replies;  // answers to 7 and 10 are the MSG_NULLs in brackets
  } cases[] = {
      {"KORVA ALUSET001", {MSG_STATUS, MSG_GET_MEMORY, MSG_NULL, MSG_SPAWN, MSG_NULL, MSG_FREE_MEMORY, MSG_NULL,
                           MSG_STATUS, MSG_RESULT, MSG_DONE}},
      {"KORVA ALUSET010", {MSG_STATUS, MSG_SPAWN, MSG_NULL, MSG_NULL, MSG_STATUS, MSG_RESULT, MSG_DONE}},
      {"KORVA ALUSET007", {MSG_STATUS, MSG_STATUS, MSG_RESULT, MSG_DONE}},
      {"KORVA ALUSET008", {MSG_STATUS, MSG_STATUS, MSG_RESULT, MSG_DONE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.test);
    shell_->ClearTranscript();
    const TestOutcome outcome = shell_->RunTest(c.test).outcome;
    EXPECT_TRUE(outcome.Succeeded());
    EXPECT_EQ(ReplyIds(), c.replies);
    EXPECT_EQ(ReplyText(MSG_RESULT).rfind(std::string(c.test) + " ", 0), 0u);
    if (std::string(c.test) != "KORVA ALUSET001") {
      EXPECT_GT(Value(c.test), 0u);
    }
  }
  // What the child wrote into the block, above 2^32 and whole.
  shell_->ClearTranscript();
  shell_->RunTest("KORVA ALUSET001");
  EXPECT_EQ(ReplyText(MSG_RESULT), "KORVA ALUSET001 12345678901");
  EXPECT_EQ(shell_->lent_blocks(), 0u);
}

TEST_F(AlusetModuleTest, MixesAreNotApplicableWhereTheProcessorLacksTheirInstructions) {
  const std::string needs286 = "Protected mode needs an 80286 or later processor";
  const std::string needs186 = "The integer mix needs an 80186 or later processor";
  const struct {
    const char* processor;
    const char* test;
    std::string reason;  // empty: the test applies
  } cases[] = {
      {"8088", "KORVA ALUSET001", needs286}, {"8086", "KORVA ALUSET003", needs286},
      {"80186", "KORVA ALUSET001", needs286}, {"8088", "KORVA ALUSET002", needs186},
      {"8086", "KORVA ALUSET004", needs186},  {"V20", "KORVA ALUSET002", ""},
      {"80188", "KORVA ALUSET002", ""},       {"80286", "KORVA ALUSET001", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.test) + " on " + c.processor);
    TearDown();
    Setup s;
    s.processor = c.processor;
    Start(s);
    const TestOutcome outcome = shell_->RunTest(c.test).outcome;
    // (ALURN.EXE here is the stand-in that is killed: its test runs, and fails.)
    EXPECT_EQ(outcome.Kind() == OutcomeKind::kNotApplicable, !c.reason.empty());
    EXPECT_EQ(shell_->lent_blocks(), 0u);
    EXPECT_EQ(outcome.not_applicable, c.reason);
    if (c.reason.empty()) {
      EXPECT_NE(ReplyText(MSG_RESULT), "");
    } else {
      EXPECT_EQ(ReplyIds(), (std::vector<int16_t>{MSG_STATUS, MSG_STATUS, MSG_DONE}));
      EXPECT_EQ(outcome.last_status, c.reason);
    }
  }
}

TEST_F(AlusetModuleTest, IntegerMixChildGetsTheLentBlockAsBase16Text) {
  Start({});
  shell_->RunTest("KORVA ALUSET001");
  FarPtr block{}, argv{}, env{};
  char name[20];
  ASSERT_EQ(rt::Scan(RequestText(MSG_SET_MEMORY).c_str(), "%p", &block), 1);
  ASSERT_EQ(rt::Scan(ReplyText(MSG_SPAWN).c_str(), "%s %p %p", rt::ScanText{name, sizeof name}, &argv, &env), 3);
  EXPECT_STREQ(name, "ALUPN.EXE");
  EXPECT_TRUE(env.IsNull());
  char address[16];
  std::snprintf(address, sizeof address, "%x", unsigned(block.seg) << 16 | block.off);
  EXPECT_EQ(Vector(argv), (std::vector<std::string>{"ALUPN.EXE", address}));
  EXPECT_LE(block.off, 200);  // the 64-bit result inside the child's 208-byte mapping
  EXPECT_EQ(ReplyText(MSG_FREE_MEMORY), RequestText(MSG_SET_MEMORY));
}

TEST_F(AlusetModuleTest, AChildKilledAfterItsStartLeavesTheMarker) {
  Start({});
  const TestOutcome outcome = shell_->RunTest("KORVA ALUSET002").outcome;
  EXPECT_EQ(Value("KORVA ALUSET002"), 4210752250u);
  // The marker is no score: the test measured nothing.
  EXPECT_EQ(outcome.Kind(), OutcomeKind::kFailed);
  EXPECT_FALSE(outcome.measured_nothing.empty());
}

TEST_F(AlusetModuleTest, FpumillWritesIntoAModuleLoadedAbove8000h) {
  Setup s;
  s.paragraphs_below = 0x8000;
  Start(s);
  ASSERT_GE(shell_->module()->data_segment(), 0x8000);
  // Twenty ticks per clock read keep the emulated run to a few passes.
  program_->machine().SetVirtualStepPerRead(20 * MachineClock::kCountsPerTick);
  for (const char* test : {"KORVA ALUSET009", "KORVA ALUSET010"}) {
    SCOPED_TRACE(test);
    shell_->ClearTranscript();
    EXPECT_TRUE(shell_->RunTest(test).outcome.Succeeded());
    FarPtr argv{}, env{};
    char name[20];
    ASSERT_EQ(rt::Scan(ReplyText(MSG_SPAWN).c_str(), "%s %p %p", rt::ScanText{name, sizeof name}, &argv, &env), 3);
    EXPECT_STREQ(name, "FPUMILL.EXE");
    const auto args = Vector(argv);
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[0], "FPUMILL.EXE");
    EXPECT_EQ(args[1], "1234");
    EXPECT_EQ(args[2], "1024");
    EXPECT_EQ(args[3], std::to_string(int(shell_->module()->data_segment()) - 65536));
    if (std::string(test) == "KORVA ALUSET009") {
      EXPECT_EQ(Vector(env), (std::vector<std::string>{"87=N", "87=N"}));
    } else {
      EXPECT_TRUE(env.IsNull());
    }
    EXPECT_GT(Value(test), 0u);
  }
}

TEST_F(AlusetModuleTest, EmulatedMixScoresFarBelowTheCoprocessor) {
  Setup s;
  s.real_clock = true;
  Start(s);
  EXPECT_TRUE(shell_->RunTest("KORVA ALUSET009").outcome.Succeeded());
  EXPECT_TRUE(shell_->RunTest("KORVA ALUSET010").outcome.Succeeded());
  EXPECT_LT(Value("KORVA ALUSET009") * 10, Value("KORVA ALUSET010"));
}

// The floating-point mix that means the coprocessor says so when it ran on the
// emulation; the one that forces the emulation says it by its name.
TEST_F(AlusetModuleTest, AMixOnTheEmulationWhereTheCoprocessorWasMeantSaysSo) {
  const std::string note = "on the software emulation: the machine has no coprocessor";
  const std::tuple<bool, const char*, bool> cases[] = {
      {false, "KORVA ALUSET010", true},
      {true, "KORVA ALUSET010", false},
      {false, "KORVA ALUSET009", false},
  };
  for (const auto& [fpu, test, noted] : cases) {
    SCOPED_TRACE(std::string(test) + (fpu ? " with" : " without") + " a coprocessor");
    TearDown();
    Setup s;
    s.fpu = fpu;
    Start(s);
    ASSERT_TRUE(shell_->RunTest(test).outcome.Succeeded());
    const ResultItem& item = shell_->results().items().back();
    EXPECT_EQ(item.emulation, noted ? note : "");
    EXPECT_EQ(ResultFileItem(item).value("emulated", ""), noted ? note : "");
  }
}

// The period machine's own figures, derived by hand from docs/period-kernels.md.
TEST_F(AlusetModuleTest, PeriodFiguresOfTheSieveAndTheFloatingPointMixes) {
  const struct {
    const char* processor;
    bool fpu;
    uint32_t hz;
    const char* test;
    uint64_t low, high;
  } cases[] = {
      // A sieve pass on the 8088 is 1911532 cycles with refresh, 0.4005 s: a call of ten
      // passes lasts 72.9 ticks and the third ends the 182 (218.7 ticks: 218 or 219 on
      // the clock), 3 * 100000 / (218 * 10000 / 1820 = 1197 hundredths) = 250 (249 at
      // 219).
      {"8088", false, 4772727, "KORVA ALUSET008", 245, 255},
      // The emulated mix on the 8088: one pass of 1024 iterations is 181 + 1024 * 320168
      // cycles, 347137642 with refresh, 72.73 s (1324.2 ticks): the score is
      // 1024 * 100 * 18.2 / 1324 = 1408 (1407 at 1325 ticks).
      {"8088", false, 4772727, "KORVA ALUSET009", 1403, 1412},
      // The 80486's own unit: a pass is 19 + 1024 * 2292 = 2347027 cycles, 1.2949
      // ticks; 141 passes reach 182 ticks (182.6), the score 141 * 102400 / 10 s = 1443840.
      {"80486", true, 33000000, "KORVA ALUSET010", 1435000, 1450000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.test) + " on " + c.processor);
    TearDown();
    Setup s;
    s.processor = c.processor;
    s.fpu = c.fpu;
    s.period_hz = c.hz;
    Start(s);
    ASSERT_TRUE(shell_->RunTest(c.test).outcome.Succeeded());
    EXPECT_GE(Value(c.test), c.low);
    EXPECT_LE(Value(c.test), c.high);
  }
}

TEST_F(AlusetModuleTest, CancelWhileABlockIsHeldGivesItBackFirst) {
  policy_.cancel_before_request = 3;  // after the loan was answered
  Start({});
  const TestOutcome outcome = shell_->RunTest("KORVA ALUSET001").outcome;
  EXPECT_TRUE(outcome.cancelled);
  const std::vector<Reply> expected{{MSG_FREE_MEMORY, RequestText(MSG_SET_MEMORY)},
                                    {MSG_STATUS, ""},
                                    {MSG_STATUS, "Cancelling the test..."},
                                    {MSG_STATUS, ""},
                                    {MSG_DONE, ""}};
  EXPECT_EQ(RepliesFrom(3), expected);  // after status, loan and the answer to the loan
  EXPECT_EQ(shell_->lent_blocks(), 0u);
  EXPECT_TRUE(outcome.faults.empty());
  // The next test starts at step 0.
  shell_->ClearTranscript();
  policy_.cancel_before_request = 0;
  EXPECT_TRUE(shell_->RunTest("KORVA ALUSET007").outcome.Succeeded());
}

TEST_F(AlusetModuleTest, CancelWithoutABlockAndTheNoticeForASecond) {
  policy_.cancel_before_request = 2;  // after the status line
  Start({});
  const int32_t before = rt::Clock();
  shell_->RunTest("KORVA ALUSET009");
  const std::vector<Reply> expected{{MSG_STATUS, "Running Floating-point mix, emulated"},
                                    {MSG_NULL, ""},
                                    {MSG_STATUS, ""},
                                    {MSG_STATUS, "Cancelling the test..."},
                                    {MSG_STATUS, ""},
                                    {MSG_DONE, ""}};
  EXPECT_EQ(RepliesFrom(0), expected);
  EXPECT_GE(rt::Clock() - before, 18);  // the notice stays for a second
}

TEST_F(AlusetModuleTest, RefusedLoanShowsTheErrorAndCancelsOrReportsZero) {
  policy_.refused_loans = {1, 2};
  Start({});
  EXPECT_TRUE(shell_->RunTest("KORVA ALUSET001").outcome.cancelled);
  ASSERT_EQ(policy_.errors_seen.size(), 1u);
  EXPECT_EQ(policy_.errors_seen[0], "Unable to allocate memory for Integer mix, protected mode test");
  EXPECT_EQ(shell_->lent_blocks(), 0u);

  policy_.cancel_on_error = false;
  shell_->ClearTranscript();
  const TestOutcome going_on = shell_->RunTest("KORVA ALUSET001").outcome;
  EXPECT_FALSE(going_on.cancelled);
  EXPECT_EQ(RequestText(MSG_SPAWN_STATUS), "");  // nothing was started
  EXPECT_EQ(ReplyText(MSG_RESULT), "KORVA ALUSET001 0");
}

TEST_F(AlusetModuleTest, SpawnFailuresShowTheirTextsAndTheTestReportsZero) {
  const struct {
    int16_t code;
    const char* test;
    std::string message;
  } cases[] = {
      {1, "KORVA ALUSET001", "Insuficient memory to load ALUPN.EXE\n\nHit Cancel to abort test"},
      {2, "KORVA ALUSET002",
       "Unable to load ALURN.EXE\n\nBe sure it is in the current directory\n\nHit Cancel to abort test"},
      {3, "KORVA ALUSET001", "Unknown error attempting to load ALUPN.EXE\n\nHit Cancel to abort test"},
      {1, "KORVA ALUSET010", ""},
      {2, "KORVA ALUSET010", ""},
      {3, "KORVA ALUSET009", ""},
  };
  const uint32_t kFpumillStrings[] = {0, 18, 19, 16};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.test << " status " << c.code);
    TearDown();
    policy_ = ScriptedPolicy{};
    policy_.cancel_on_error = false;
    Setup s;
    s.faults = {FaultSpec{"spawn", 1, 0, c.code}};
    Start(s);
    // A kernel test first leaves its result behind in Result.
    shell_->RunTest("KORVA ALUSET008");
    const std::string expected =
        c.message.empty() ? WithName(strings_->Text(5u << 16 | kFpumillStrings[c.code]), "FPUMILL.EXE") : c.message;
    const TestOutcome outcome = shell_->RunTest(c.test).outcome;
    EXPECT_TRUE(outcome.had_error);
    EXPECT_EQ(policy_.errors_seen, std::vector<std::string>{expected});
    EXPECT_EQ(RequestText(MSG_SPAWN_STATUS), std::to_string(c.code));
    EXPECT_EQ(Value(c.test), 0u);
    EXPECT_EQ(shell_->lent_blocks(), 0u);
  }
}

TEST_F(AlusetModuleTest, AMissingChildIsReportedAndTheTestCancelled) {
  Start({});  // ALUP64.EXE is not in this program directory
  const TestOutcome outcome = shell_->RunTest("KORVA ALUSET003").outcome;
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(policy_.errors_seen, std::vector<std::string>{
                                     "Unable to load ALUP64.EXE\n\nBe sure it is in the current directory\n\n"
                                     "Hit Cancel to abort test"});
  EXPECT_EQ(ReplyIds().back(), MSG_DONE);
  EXPECT_EQ(shell_->lent_blocks(), 0u);
}

// ALUSET.EXE run by hand, from the directory holding the language file.
std::pair<std::string, int> RunStandalone(const std::string& directory) {
  const std::string command = "cd " + directory + " && " VT_BIN_DIR "/ALUSET.EXE 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char chunk[512];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
  const int status = pclose(pipe);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(AlusetStandalone, ListsItsTenTestsAndExits15) {
  const auto [output, code] = RunStandalone(VT_BIN_DIR);
  EXPECT_EQ(code, 15);
  size_t at = output.find("Processor tests\n");
  ASSERT_NE(at, std::string::npos) << output;
  for (const char* name : {"Integer mix, protected mode", "Integer mix, real mode", "Large integer mix, protected mode",
                           "Large integer mix, real mode", "Reserved processor test 1", "Reserved processor test 2",
                           "String sort", "Prime number sieve", "Floating-point mix, emulated", "Floating-point mix"}) {
    const size_t next = output.find(std::string("      ") + name + "\n", at);
    ASSERT_NE(next, std::string::npos) << name;
    at = next + 1;
  }
}

TEST(AlusetStandalone, WithoutALanguageFileExits1) {
  EXPECT_EQ(RunStandalone("/").second, 1);
}

}  // namespace
}  // namespace vt
