// PIXELS.so driven through the shell's loop, as vantor drives it, on a virtual clock
// that moves one tick at every clock read: reply sequences, cancels, refused loans, the
// display profiles, the formulas to the digit, and what the kernels draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/planar_memory.h"
#include "platform/devices/video_system.h"
#include "platform/runtime/program.h"
#include "shell/run/shell.h"
#include "shell/texts/language_strings.h"
#include "strings/shell_string_objects.h"
#include "tests/support/module_harness.h"

namespace vt {
namespace {

constexpr const char* kModulePath = VT_BIN_DIR "/PIXELS.so";
constexpr const char* kLanguagePath = VT_BIN_DIR "/VOXSTR.LNG";

// What the adapter showed at a complete screen.
struct Picture {
  std::string name;
  uint8_t mode;
  int width, height;
  std::vector<uint8_t> planes[4];
};

class PixelsModuleTest : public testing_support::ModuleHarness {
 protected:
  void Start(DisplayAdapter display = DisplayAdapter::kVga, DisplayMonitor monitor = DisplayMonitor::kDefault,
             bool exchange_strings = true) {
    MachineProfile p;
    p.virtual_clock = true;
    p.display = display;
    p.monitor = monitor;
    MakeShell(p, kLanguagePath);
    Machine& m = machine();
    m.SetVirtualStepPerRead(MachineClock::kCountsPerTick);
    m.video().SetScreenSink([this](const VideoAdapter& a, const std::string& name) {
      Picture pic{name, a.mode(), 0, 0, {}};
      const ScreenImage image = a.Render();
      pic.width = image.width;
      pic.height = image.height;
      if (auto* planes = const_cast<VideoAdapter&>(a).planes())
        for (int k = 0; k < 4; ++k) pic.planes[k].assign(planes->plane(k), planes->plane(k) + 0x10000);
      pictures_.push_back(std::move(pic));
    });
    Load(kModulePath);
    if (exchange_strings) ExchangeStrings("KORVA PIXELS000");  // no such test: the strings exchange only
  }
  std::string ReplyText(int16_t id) const {
    std::string last;
    for (const auto& e : shell_->transcript())
      if (!e.request && e.id == id) last = e.text;
    return last;
  }
  uint32_t Value(const std::string& test) const {
    for (const auto& item : shell_->results().items())
      if (item.id == test && item.has_value) return item.value;
    ADD_FAILURE() << "no result for " << test;
    return 0;
  }
  const Picture& PictureNamed(const std::string& name) {
    for (const auto& p : pictures_)
      if (p.name == name) return p;
    ADD_FAILURE() << "no picture " << name;
    static Picture none;
    return none;
  }
  // The colour of a pixel of a picture.
  static int Colour(const Picture& p, int x, int y) {
    int c = 0;
    for (int k = 0; k < 4; ++k) c |= ((p.planes[k][size_t(y) * 80 + x / 8] >> (7 - x % 8)) & 1) << k;
    return c;
  }
  uint8_t CurrentMode() {
    Regs r;
    r.ax = 0x0F00;
    program_->machine().Int(0x10, r);
    return r.al();
  }

  std::vector<Picture> pictures_;
};

TEST_F(PixelsModuleTest, FirstRunRequestAsksForStringModuleNineAndUnknownIdsAreDone) {
  Start(DisplayAdapter::kVga, DisplayMonitor::kDefault, false);
  shell_->RunTest("KORVA PIXELS010");
  const auto& t = shell_->transcript();
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[1].id, MSG_STRINGS_WANTED);
  EXPECT_EQ(t[1].text, "9");
  EXPECT_EQ(ReplyIds().back(), MSG_DONE);
  EXPECT_EQ(ReplyText(MSG_DONE), "");
}

TEST_F(PixelsModuleTest, ReplySequencesOfBothStepMachines) {
  Start();
  const struct {
    const char* test;
    std::vector<int16_t> replies;  // the MSG_NULLs answer 25 (configuration) and 7 (memory)
  } cases[] = {
      {"KORVA PIXELS001", {MSG_STATUS, MSG_CONFIG_WANTED, MSG_NULL, MSG_RESTORE_SCREEN, MSG_STATUS, MSG_RESULT,
                           MSG_DONE}},
      {"KORVA PIXELS004", {MSG_STATUS, MSG_CONFIG_WANTED, MSG_NULL, MSG_GET_MEMORY, MSG_NULL, MSG_GET_MEMORY,
                           MSG_NULL, MSG_GET_MEMORY, MSG_NULL, MSG_FREE_MEMORY, MSG_FREE_MEMORY, MSG_FREE_MEMORY,
                           MSG_RESTORE_SCREEN, MSG_STATUS, MSG_RESULT, MSG_DONE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.test);
    shell_->ClearTranscript();
    EXPECT_TRUE(shell_->RunTest(c.test).outcome.Succeeded());
    EXPECT_EQ(ReplyIds(), c.replies);
  }
  EXPECT_EQ(ReplyText(MSG_GET_MEMORY), "9616");
  EXPECT_EQ(shell_->lent_blocks(), 0u);
  EXPECT_EQ(shell_->transcript().front().text, "KORVA PIXELS004");
}

TEST_F(PixelsModuleTest, ResultsFollowTheFormulasOnTheVirtualClock) {
  // One tick per clock read: every kernel's loop ends after 182 units, 182 ticks,
  // Duration 1000 hundredths.
  Start();
  const struct {
    const char* test;
    uint32_t value;
  } cases[] = {
      {"KORVA PIXELS001", 307 * 182},   // floor(307200 / 1000) fills per hundredth
      {"KORVA PIXELS003", 307 * 182},
      {"KORVA PIXELS004", 768 * 2184},  // floor(768000 / 1000) x 12 strips a pass
      {"KORVA PIXELS007", 768 * 2184},
      {"KORVA PIXELS009", 768 * 182},   // one strip a pass
  };
  for (const auto& c : cases) {
    shell_->RunTest(c.test);
    EXPECT_EQ(Value(c.test), c.value) << c.test;
  }
}

TEST_F(PixelsModuleTest, TheDisplayCodeChoosesModeAndScreenSizeAndTheOldModeComesBack) {
  const struct {
    DisplayAdapter display;
    DisplayMonitor monitor;
    uint8_t mode, old_mode;
    int height;
    uint32_t fill, copy;
  } cases[] = {
      {DisplayAdapter::kVga, DisplayMonitor::kDefault, 0x12, 0x03, 480, 307 * 182, 768 * 182},
      {DisplayAdapter::kEga, DisplayMonitor::kEnhanced, 0x10, 0x03, 350, 224 * 182, 560 * 182},
      {DisplayAdapter::kEga, DisplayMonitor::kMonochrome, 0x0F, 0x07, 350, 224 * 182, 560 * 182},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    TearDown();
    pictures_.clear();
    Start(c.display, c.monitor);
    shell_->RunTest("KORVA PIXELS002");
    shell_->RunTest("KORVA PIXELS008");
    EXPECT_EQ(Value("KORVA PIXELS002"), c.fill);
    EXPECT_EQ(Value("KORVA PIXELS008"), c.copy);
    const Picture& p = PictureNamed("KORVA PIXELS002-final");
    EXPECT_EQ(p.mode, c.mode);
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(CurrentMode(), c.old_mode);
  }
}

TEST_F(PixelsModuleTest, FillsCycleTheColoursAndScreenCopiesShowStripsOneFourSeven) {
  Start();
  shell_->RunTest("KORVA PIXELS001");
  // 182 fills, colours 0, 1, ..., 15, 0, ...: the last was colour 181 mod 16 = 5.
  const Picture& fill = PictureNamed("KORVA PIXELS001-final");
  EXPECT_EQ(Colour(fill, 0, 0), 5);
  EXPECT_EQ(Colour(fill, 639, 479), 5);
  shell_->RunTest("KORVA PIXELS008");
  const Picture& prepared = PictureNamed("KORVA PIXELS008-prepared");
  const Picture& final = PictureNamed("KORVA PIXELS008-final");
  for (int x : {0, 333, 639}) {
    EXPECT_EQ(Colour(prepared, x, 0), 1);
    EXPECT_EQ(Colour(prepared, x, 119), 1);
    EXPECT_EQ(Colour(prepared, x, 120), 4);
    EXPECT_EQ(Colour(prepared, x, 240), 7);
    EXPECT_EQ(Colour(prepared, x, 360), 7);  // strip 3: what the last fill left
    // Copies 0, 1, 2, 0, ... into strip 3: the 182nd copied strip 181 mod 3 = 1.
    EXPECT_EQ(Colour(final, x, 479), 4);
  }
}

TEST_F(PixelsModuleTest, MemoryToScreenRestoresTheStripsWithTheirTexts) {
  Start();
  shell_->RunTest("KORVA PIXELS004");
  const Picture& prepared = PictureNamed("KORVA PIXELS004-prepared");
  const Picture& final = PictureNamed("KORVA PIXELS004-final");
  EXPECT_EQ(Colour(prepared, 320, 240), 1);
  // Strip 3 ends with set C: colour 7 with "Strip C - " drawn in row 1 of the strip,
  // text colour 7 on black cells.
  EXPECT_EQ(Colour(final, 4, 360 + 4), 7);
  int black = 0;
  for (int x = 8; x < 640; ++x) black += Colour(final, x, 360 + 16 + 8) == 0;
  EXPECT_GT(black, 300);
  for (int x = 0; x < 640; ++x) EXPECT_NE(Colour(final, x, 360 + 16 + 8), 1) << x;
}

TEST_F(PixelsModuleTest, CancelBeforeTheBuffersRepliesNullsThenTheNotice) {
  Start();
  policy_.cancel_before_request = 2;  // after the status line
  const TestOutcome outcome = shell_->RunTest("KORVA PIXELS004").outcome;
  EXPECT_TRUE(outcome.cancelled);
  const std::vector<int16_t> ids = ReplyIds();
  const std::vector<int16_t> tail(ids.end() - 8, ids.end());
  EXPECT_EQ(tail, (std::vector<int16_t>{MSG_NULL, MSG_NULL, MSG_NULL, MSG_RESTORE_SCREEN, MSG_STATUS, MSG_STATUS,
                                        MSG_STATUS, MSG_DONE}));
  EXPECT_EQ(ReplyText(MSG_STATUS), "");
  bool notice = false;
  for (const auto& e : shell_->transcript()) notice |= !e.request && e.text == "Cancelling the test...";
  EXPECT_TRUE(notice);
}

TEST_F(PixelsModuleTest, ARefusedBufferIsAnErrorAndTheTestReportsNoValue) {
  Start();
  policy_.refused_loans = {2};
  policy_.cancel_on_error = false;
  const TestOutcome outcome = shell_->RunTest("KORVA PIXELS006").outcome;
  ASSERT_EQ(policy_.errors_seen.size(), 1u);
  EXPECT_EQ(policy_.errors_seen[0], "Unable to allocate memory for 16-bit copy, screen to memory test");
  EXPECT_FALSE(outcome.Succeeded());
  EXPECT_EQ(outcome.results, 0);
  const std::vector<int16_t> ids = ReplyIds();
  EXPECT_EQ(ids.back(), MSG_DONE);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), MSG_RESULT), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), MSG_FREE_MEMORY), 2);
  EXPECT_EQ(shell_->lent_blocks(), 0u);
  EXPECT_TRUE(pictures_.empty());  // the kernel did not run
}

}  // namespace
}  // namespace vt
