// Text adapters as a program probes them: CRT controllers, status ports, presence.
#include <atomic>
#include <thread>

#include "platform/devices/video_system.h"
#include "tests/support/video_fixture.h"

namespace vt {
namespace {

// The CRT controller test a display probe uses: write the cursor low register, read it back.
bool CrtcAnswers(Machine& m, uint16_t port) {
  m.io().Out(port, 0x0F);
  const uint8_t old = m.io().In(uint16_t(port + 1));
  m.io().Out(uint16_t(port + 1), 0x66);
  const bool answers = m.io().In(uint16_t(port + 1)) == 0x66;
  m.io().Out(uint16_t(port + 1), old);
  return answers;
}

// Bit 7 of 3BAh changes within 32768 reads; then the identification bits.
int RetraceIdBits(Machine& m) {
  const uint8_t first = m.io().In(0x3BA) & 0x80;
  for (int i = 0; i < 32768; ++i)
    if ((m.io().In(0x3BA) & 0x80) != first) return m.io().In(0x3BA) & 0x70;
  return -1;
}

TEST(TextAdaptersTest, CrtControllersAnswerOnlyWhereAnAdapterSits) {
  struct Case {
    DisplayAdapter display;
    DisplayMonitor monitor;
    DisplayAdapter second;
    bool colour_side, mono_side;
  } cases[] = {
      {DisplayAdapter::kVga, DisplayMonitor::kDefault, DisplayAdapter::kNone, true, false},
      {DisplayAdapter::kVga, DisplayMonitor::kMonochrome, DisplayAdapter::kNone, false, true},
      {DisplayAdapter::kMonochrome, DisplayMonitor::kDefault, DisplayAdapter::kNone, false, true},
      {DisplayAdapter::kCga, DisplayMonitor::kDefault, DisplayAdapter::kHercules, true, true},
      {DisplayAdapter::kEga, DisplayMonitor::kEnhanced, DisplayAdapter::kMonochrome, true, true},
  };
  for (const Case& c : cases) {
    auto m = VideoMachine(c.display, c.monitor, c.second);
    SCOPED_TRACE(int(c.display));
    EXPECT_EQ(CrtcAnswers(*m, 0x3D4), c.colour_side);
    EXPECT_EQ(CrtcAnswers(*m, 0x3B4), c.mono_side);
    if (!c.mono_side) {
      EXPECT_EQ(m->io().In(0x3BA), 0xFF);
    }
    if (!c.colour_side) {
      EXPECT_EQ(m->io().In(0x3DA), 0xFF);
    }
  }
}

TEST(TextAdaptersTest, EveryAdapterStartsInATextModeItHas) {
  const struct {
    DisplayAdapter display;
    DisplayMonitor monitor;
    DisplayAdapter second;
    uint8_t mode;
  } cases[] = {
      {DisplayAdapter::kVga, DisplayMonitor::kDefault, DisplayAdapter::kNone, 0x03},
      {DisplayAdapter::kEga, DisplayMonitor::kDefault, DisplayAdapter::kNone, 0x03},
      {DisplayAdapter::kEga, DisplayMonitor::kMonochrome, DisplayAdapter::kNone, 0x07},
      {DisplayAdapter::kMonochrome, DisplayMonitor::kDefault, DisplayAdapter::kNone, 0x07},
      {DisplayAdapter::kCga, DisplayMonitor::kDefault, DisplayAdapter::kNone, 0x03},
      {DisplayAdapter::kHercules, DisplayMonitor::kDefault, DisplayAdapter::kNone, 0x07},
      {DisplayAdapter::kHerculesPlus, DisplayMonitor::kDefault, DisplayAdapter::kNone, 0x07},
      {DisplayAdapter::kInColor, DisplayMonitor::kDefault, DisplayAdapter::kNone, 0x07},
      {DisplayAdapter::kVga, DisplayMonitor::kDefault, DisplayAdapter::kHercules, 0x03},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.display));
    auto m = VideoMachine(c.display, c.monitor, c.second);
    EXPECT_EQ(Int10(*m, 0x0F00).al(), c.mode);
    EXPECT_EQ(m->video().active().mode(), c.mode);
    // The BIOS serves the mode: the cursor moves.
    Int10(*m, 0x0200, 0, 0, 0x0305);
    EXPECT_EQ(Int10(*m, 0x0300).dx, 0x0305);
  }
}

TEST(TextAdaptersTest, TheCursorLocationReadsBackAndDrivesTheSnapshot) {
  auto m = VideoMachine();
  Int10(*m, 0x0200, 0x0000, 0, 0x0C05);  // row 12, column 5
  m->io().Out(0x3D4, 0x0E);
  const uint8_t high = m->io().In(0x3D5);
  m->io().Out(0x3D4, 0x0F);
  const uint8_t low = m->io().In(0x3D5);
  EXPECT_EQ(high << 8 | low, 12 * 80 + 5);
  TextSnapshot snap;
  m->video().SnapshotText(&snap);
  EXPECT_TRUE(snap.text_mode);
  EXPECT_EQ(snap.mode, 3);
  EXPECT_EQ(snap.cursor_row, 12);
  EXPECT_EQ(snap.cursor_column, 5);
  EXPECT_TRUE(snap.cursor_visible);
}

TEST(TextAdaptersTest, HerculesCardsMoveBit7AndTellThemselvesApartAnMdaDoesNot) {
  struct Case {
    DisplayAdapter display;
    int id;
  } cases[] = {{DisplayAdapter::kMonochrome, -1},
               {DisplayAdapter::kHercules, 0x00},
               {DisplayAdapter::kHerculesPlus, 0x10},
               {DisplayAdapter::kInColor, 0x50}};
  for (const Case& c : cases) {
    auto m = VideoMachine(c.display);
    EXPECT_EQ(RetraceIdBits(*m), c.id) << int(c.display);
  }
}

TEST(TextAdaptersTest, ColourStatusShowsVerticalRetraceOncePerFrame) {
  auto m = VideoMachine();
  int retrace_starts = 0;
  bool in_retrace = m->io().In(0x3DA) & 0x08;
  for (int i = 0; i < 2 * 19886; ++i) {
    const bool now = m->io().In(0x3DA) & 0x08;
    retrace_starts += now && !in_retrace;
    in_retrace = now;
  }
  EXPECT_EQ(retrace_starts, 2);
}

TEST(TextAdaptersTest, SnapshotsAreTakenSafelyWhileTheProgramWrites) {
  auto m = VideoMachine();
  std::atomic<bool> stop{false};
  std::thread viewer([&] {
    TextSnapshot snap;
    while (!stop) m->video().SnapshotText(&snap);
  });
  for (int i = 0; i < 2000; ++i) Int10(*m, 0x0E41);
  stop = true;
  viewer.join();
  TextSnapshot snap;
  m->video().SnapshotText(&snap);
  EXPECT_EQ(snap.cells[0], 0x0741);
  EXPECT_EQ(snap.cells[79 + 23 * 80], 0x0741);  // scrolled once at 2000 characters
  EXPECT_EQ(snap.cells[24 * 80], 0x0720);
}

}  // namespace
}  // namespace vt
