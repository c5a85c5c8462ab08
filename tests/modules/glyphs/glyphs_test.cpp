// GLYPHS driven through the shell's loop, with the video BIOS watched: reply
// sequences, the cancel sequence, the kernels' screens, attributes and results.
#include <gtest/gtest.h>

#include <cstring>

#include "modules/glyphs/glyphs_kernels.h"
#include "tests/support/module_harness.h"

namespace vt::glyphs {
namespace {

// What the module asked of the video BIOS, and display memory as it was when the
// kernel put the old mode back.
struct VideoLog {
  uint8_t current_mode = 3;
  std::vector<uint8_t> modes_set;
  std::vector<uint8_t> attributes;
  std::vector<uint8_t> rows;
  std::string first_text;
  uint16_t count = 0;
  std::vector<uint8_t> screen_at_restore;
  uint16_t screen_segment = 0xB800;
};
VideoLog* g_log = nullptr;

void RecordVideo(Regs& r) {
  MachineMemory& mem = Machine::Current().memory();
  switch (r.ah()) {
    case 0x00:
      if (!g_log->modes_set.empty()) {
        const uint8_t* cells = mem.Span(FarPtr{0, g_log->screen_segment}, 4000);
        g_log->screen_at_restore.assign(cells, cells + 4000);
      }
      g_log->modes_set.push_back(r.al());
      g_log->current_mode = r.al();
      break;
    case 0x0F:
      r.set_al(g_log->current_mode);
      r.set_ah(80);
      break;
    case 0x13:
      if (g_log->attributes.empty()) {
        g_log->first_text.assign(reinterpret_cast<const char*>(mem.Span(FarPtr{r.bp, r.es}, r.cx)), r.cx);
        g_log->count = r.cx;
      }
      g_log->attributes.push_back(r.bl());
      g_log->rows.push_back(r.dh());
      break;
  }
}

class GlyphsTest : public testing_support::ModuleHarness {
 protected:
  void Start(DisplayAdapter display = DisplayAdapter::kVga) {
    MachineProfile p;
    p.virtual_clock = true;
    p.start_time = "10:00:00";
    p.display = display;
    ModuleHarness::Start(p, "GLYPHS");
    // Every clock read moves time on by one tick: 182 passes of every timed loop.
    machine().SetVirtualStepPerRead(MachineClock::kCountsPerTick);
    g_log = &log_;
    log_.screen_segment = display == DisplayAdapter::kMonochrome ? 0xB000 : 0xB800;
    log_.current_mode = display == DisplayAdapter::kMonochrome ? 7 : 3;
    machine().SetBuiltinHandler(0x10, RecordVideo);
  }
  void TearDown() override {
    ModuleHarness::TearDown();
    g_log = nullptr;
  }
  VideoLog log_;
};

TEST_F(GlyphsTest, TheBiosTestRunsInEightRequestsAfterTheStrings) {
  Start();
  const TestOutcome outcome = shell_->RunTest("KORVA GLYPHS001").outcome;
  EXPECT_TRUE(outcome.Succeeded());
  EXPECT_EQ(StepReplyIds(), (std::vector<int16_t>{MSG_STRINGS_WANTED, MSG_STATUS, MSG_CONFIG_WANTED, MSG_GET_MEMORY,
                                                  MSG_FREE_MEMORY, MSG_RESTORE_SCREEN, MSG_STATUS, MSG_RESULT,
                                                  MSG_DONE}));
  const auto replies = StepReplies();
  EXPECT_EQ(replies[0].text, "10");
  EXPECT_EQ(replies[1].text, "Running BIOS text output");
  EXPECT_EQ(replies[3].text, "484");
  EXPECT_EQ(replies[6].text, "");
  // 182 writes in 1000 hundredths: 182 x 19200 / 1000.
  EXPECT_EQ(replies[7].text, "KORVA GLYPHS001 3494");
  EXPECT_EQ(log_.modes_set, (std::vector<uint8_t>{3, 3}));
  EXPECT_EQ(log_.rows, std::vector<uint8_t>(182, 0));
}

TEST_F(GlyphsTest, TheBiosWritesCycleTheAttributesFromTheStartRow) {
  Start();
  shell_->RunTest("KORVA GLYPHS002");
  ASSERT_EQ(log_.attributes.size(), 182u);
  std::vector<uint8_t> expected;
  for (int i = 0; i < 182; ++i) expected.push_back(uint8_t((i % 30) / 2 + 1));
  EXPECT_EQ(log_.attributes, expected);
  EXPECT_EQ(std::vector<uint8_t>(log_.attributes.begin(), log_.attributes.begin() + 6),
            (std::vector<uint8_t>{1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(log_.attributes[28], 15);
  EXPECT_EQ(log_.attributes[30], 1);
  EXPECT_EQ(log_.rows, std::vector<uint8_t>(182, 24));
  // 24 lines of the text padded with blanks to 80 characters.
  ASSERT_EQ(log_.count, 1920);
  std::string line = "Zavuruveru Series - text written through the BIOS write-string service";
  line.resize(80, ' ');
  std::string screen;
  for (int i = 0; i < 24; ++i) screen += line;
  EXPECT_EQ(log_.first_text, screen);
}

// Display word 5 selects mode 7 and B000h; the pages follow 0 to 7 and over again.
TEST_F(GlyphsTest, DirectWritesCopyThePagesIntoTheDisplayOfTheConfiguration) {
  struct Case {
    DisplayAdapter display;
    const char* test;
    uint8_t mode;
    const char* text;
    const char* result;
  };
  const Case cases[] = {
      {DisplayAdapter::kMonochrome, "KORVA GLYPHS003", 7, "Zavuruveru Series - text page copied with 8-bit moves",
       "KORVA GLYPHS003 3640"},
      {DisplayAdapter::kVga, "KORVA GLYPHS004", 3, "Zavuruveru Series - text page copied with 16-bit moves",
       "KORVA GLYPHS004 3640"},
      {DisplayAdapter::kEga, "KORVA GLYPHS005", 3, "Zavuruveru Series - text page copied with 32-bit moves",
       "KORVA GLYPHS005 3640"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.test);
    log_ = VideoLog{};
    Start(c.display);
    shell_->RunTest(c.test);
    EXPECT_EQ(StepReplies().back().id, MSG_DONE);
    EXPECT_EQ(StepReplies()[StepReplies().size() - 2].text, c.result);
    EXPECT_EQ(log_.modes_set, (std::vector<uint8_t>{c.mode, c.mode}));
    // 182 pages copied: the last was page 181 AND 7 = 5, in attribute 6.
    ASSERT_EQ(log_.screen_at_restore.size(), 4000u);
    const size_t n = std::strlen(c.text);
    for (size_t cell = 0; cell < 2000; ++cell) {
      const size_t column = cell % 80;
      const uint8_t ch = column < n ? uint8_t(c.text[column]) : uint8_t(' ');
      ASSERT_EQ(log_.screen_at_restore[2 * cell], ch) << cell;
      ASSERT_EQ(log_.screen_at_restore[2 * cell + 1], 6) << cell;
    }
    TearDown();
  }
}

TEST_F(GlyphsTest, CancelGivesTheBufferBackAndEndsWithDone) {
  Start();
  shell_->RunTest("KORVA GLYPHS005").outcome;  // strings exchange and a whole run
  shell_->ClearTranscript();
  // Requests: 1 status, 2 config wanted, 3 memory: cancel before the fourth.
  policy_.cancel_before_request = 4;
  shell_->RunTest("KORVA GLYPHS003");
  const auto replies = StepReplies();
  std::vector<int16_t> ids = StepReplyIds();
  ASSERT_GE(ids.size(), 6u);
  EXPECT_EQ(std::vector<int16_t>(ids.end() - 6, ids.end()),
            (std::vector<int16_t>{MSG_FREE_MEMORY, MSG_RESTORE_SCREEN, MSG_STATUS, MSG_STATUS, MSG_STATUS, MSG_DONE}));
  EXPECT_EQ(replies[replies.size() - 3].text, "Cancelling the test...");
  EXPECT_EQ(shell_->results().items().size(), 1u);  // only the first run's result
}

TEST_F(GlyphsTest, WithoutTheBufferTheTestFailsAndReportsNoValue) {
  Start();
  policy_.refused_loans = {1};
  policy_.cancel_on_error = false;
  const TestOutcome outcome = shell_->RunTest("KORVA GLYPHS001").outcome;
  ASSERT_EQ(policy_.errors_seen.size(), 1u);
  EXPECT_EQ(policy_.errors_seen[0], "Unable to allocate memory for BIOS text output test");
  EXPECT_TRUE(log_.modes_set.empty());
  EXPECT_FALSE(outcome.Succeeded());
  EXPECT_EQ(Item("KORVA GLYPHS001"), nullptr);
  EXPECT_EQ(StepReplyIds().back(), MSG_DONE);
}

// The module on the video BIOS of each adapter of the profiles: a test whose text mode
// the adapter lacks, or whose 32-bit moves the processor lacks, says why and reports
// nothing.
class GlyphsApplicability : public testing_support::ModuleHarness {};

TEST_F(GlyphsApplicability, AbsentModesAndProcessorsAreNotApplicableWithTheirReason) {
  const char* const kNo3h = "The display adapter has no text mode 3h";
  const char* const k386 = "32-bit moves need an 80386 or later processor";
  const struct {
    DisplayAdapter display;
    const char* processor;
    const char* test;
    const char* reason;  // nullptr: a figure
  } cases[] = {
      {DisplayAdapter::kInColor, "80486", "KORVA GLYPHS001", kNo3h},
      {DisplayAdapter::kInColor, "80486", "KORVA GLYPHS003", kNo3h},
      {DisplayAdapter::kCga, "80486", "KORVA GLYPHS002", nullptr},
      {DisplayAdapter::kMonochrome, "80486", "KORVA GLYPHS004", nullptr},
      {DisplayAdapter::kHercules, "80486", "KORVA GLYPHS001", nullptr},
      {DisplayAdapter::kHerculesPlus, "80486", "KORVA GLYPHS003", nullptr},
      {DisplayAdapter::kEga, "80386", "KORVA GLYPHS005", nullptr},
      {DisplayAdapter::kVga, "80286", "KORVA GLYPHS004", nullptr},
      {DisplayAdapter::kVga, "80286", "KORVA GLYPHS005", k386},
      {DisplayAdapter::kVga, "8088", "KORVA GLYPHS005", k386},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.test) + " on " + c.processor + " display " + std::to_string(int(c.display)));
    TearDown();
    MachineProfile p;
    p.virtual_clock = true;
    p.display = c.display;
    p.processor = c.processor;
    Start(p, "GLYPHS");
    machine().SetVirtualStepPerRead(MachineClock::kCountsPerTick);
    ExpectAppliesUnlessFor(c.test, c.reason);
  }
}

TEST(GlyphsFormulas, ValuesAreTenTimesTheCharactersPerHundredth) {
  struct Case {
    uint32_t count, per_count;
    int32_t duration;
    uint64_t value;
  };
  const Case cases[] = {
      {500, 19200, 1000, 9600},
      {8000, 20000, 1000, 160000},
      {182, 19200, 1000, 3494},
      {100, 20000, 0, 0},                    // a loop within one hundredth
      {4000000, 20000, 1000, 80000000},      // the product needs 64 bits
      {4000000000u, 20000, 1, 80000000000000u},  // above 32 bits, whole
  };
  for (const Case& c : cases) EXPECT_EQ(KernelValue(c.count, c.per_count, c.duration), c.value) << c.count;
  EXPECT_EQ(KernelDuration(100, 282, 182), 1000);
  EXPECT_EQ(KernelDuration(100, 100, 182), 0);
  EXPECT_EQ(KernelDuration(0, 183, 182), 1005);
}

class GlyphsBuffers : public testing::Test {
 protected:
  void SetUp() override {
    MachineProfile p;
    p.virtual_clock = true;
    machine_ = Machine::Create(p);
  }
  MachineMemory& mem() { return machine_->memory(); }
  std::unique_ptr<Machine> machine_;
};

TEST_F(GlyphsBuffers, APageIsTwentyFiveLinesOfTheTextInItsAttribute) {
  const FarPtr buffer{0, 0x2000};
  FillTextBuffer(buffer, "0123456789");
  for (int p = 0; p < 8; ++p) {
    const uint8_t* page = mem().Span(buffer + uint16_t(p * 4000), 4000);
    for (int cell = 0; cell < 2000; ++cell) {
      const int column = cell % 80;
      ASSERT_EQ(page[2 * cell], column < 10 ? '0' + column : ' ') << p << " " << cell;
      ASSERT_EQ(page[2 * cell + 1], p + 1) << p << " " << cell;
    }
  }
  std::string long_text(100, 'x');
  FillTextBuffer(buffer, long_text.c_str());
  EXPECT_EQ(mem().Span(buffer, 160)[158], 'x');
  EXPECT_EQ(mem().Span(buffer + 160, 2)[0], 'x');  // cut to 80 characters, row 1 follows
}

// Every head and body together moves exactly `count` bytes, and nothing after them.
TEST_F(GlyphsBuffers, MovesOfEveryWidthCopyExactlyTheCount) {
  const FarPtr source{0, 0x3000}, destination{0, 0x4000};
  for (uint16_t i = 0; i < 64; ++i) mem().Span(source + i, 1)[0] = uint8_t(i + 1);
  for (auto* move : {Move8, Move16, Move32}) {
    for (uint16_t count = 0; count <= 11; ++count) {
      std::memset(mem().Span(destination, 64), 0, 64);
      move(source, destination, count);
      for (uint16_t i = 0; i < 16; ++i)
        ASSERT_EQ(mem().Span(destination + i, 1)[0], i < count ? i + 1 : 0) << count << " " << i;
    }
  }
}

}  // namespace
}  // namespace vt::glyphs
