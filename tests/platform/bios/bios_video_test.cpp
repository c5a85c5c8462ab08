// The video BIOS (INT 10h) over the adapters of several machine profiles.
#include "platform/bios/bios_data_area.h"
#include "platform/devices/planar_memory.h"
#include "platform/devices/video_system.h"
#include "tests/support/video_fixture.h"

namespace vt {
namespace {

uint16_t CellAt(Machine& m, uint32_t base, int row, int col) {
  return m.memory().Read<uint16_t>(base + uint32_t(row * 80 + col) * 2);
}

TEST(BiosVideoTest, AModeSetClearsTheScreenAndFillsTheBiosDataArea) {
  struct Case {
    DisplayAdapter display;
    DisplayMonitor monitor;
    uint8_t mode;
    uint16_t columns;
    uint8_t rows_minus_1;
    uint16_t char_height;
    uint16_t crtc;
  } cases[] = {
      {DisplayAdapter::kVga, DisplayMonitor::kDefault, 0x03, 80, 24, 16, 0x3D4},
      {DisplayAdapter::kVga, DisplayMonitor::kDefault, 0x12, 80, 29, 16, 0x3D4},
      {DisplayAdapter::kVga, DisplayMonitor::kDefault, 0x10, 80, 24, 14, 0x3D4},
      {DisplayAdapter::kEga, DisplayMonitor::kEnhanced, 0x10, 80, 24, 14, 0x3D4},
      {DisplayAdapter::kEga, DisplayMonitor::kMonochrome, 0x0F, 80, 24, 14, 0x3B4},
      {DisplayAdapter::kVga, DisplayMonitor::kMonochrome, 0x07, 80, 24, 16, 0x3B4},
      {DisplayAdapter::kMonochrome, DisplayMonitor::kDefault, 0x07, 80, 24, 14, 0x3B4},
  };
  for (const Case& c : cases) {
    auto m = VideoMachine(c.display, c.monitor);
    SCOPED_TRACE(c.mode);
    m->memory().Write<uint16_t>(0xB8000, 0x1F41);
    m->memory().Write<uint16_t>(0xB0000, 0x1F41);
    if (PlanarMemory* p = m->video().active().planes()) p->plane(2)[100] = 0x55;
    Int10(*m, 0x0200, 0, 0, 0x0505);
    Int10(*m, c.mode);
    EXPECT_EQ(m->memory().Read<uint8_t>(bda::kVideoMode), c.mode);
    EXPECT_EQ(m->memory().Read<uint16_t>(bda::kVideoColumns), c.columns);
    EXPECT_EQ(m->memory().Read<uint8_t>(bda::kVideoRows), c.rows_minus_1);
    EXPECT_EQ(m->memory().Read<uint16_t>(bda::kCharHeight), c.char_height);
    EXPECT_EQ(m->memory().Read<uint16_t>(bda::kCrtcBase), c.crtc);
    EXPECT_EQ(m->memory().Read<uint16_t>(bda::kCursorPositions), 0);
    const Regs r = Int10(*m, 0x0F00);
    EXPECT_EQ(r.al(), c.mode);
    EXPECT_EQ(r.ah(), c.columns);
    EXPECT_EQ(r.bh(), 0);
    const uint32_t text = c.crtc == 0x3B4 ? 0xB0000 : 0xB8000;
    if (c.mode <= 7) {
      EXPECT_EQ(m->memory().Read<uint16_t>(text), 0x0720);
    }
    if (PlanarMemory* p = m->video().active().planes()) {
      EXPECT_EQ(p->plane(2)[100], 0);
    }
  }
}

TEST(BiosVideoTest, AModeTheAdapterLacksIsRefusedAndBit7KeepsTheScreen) {
  auto m = VideoMachine(DisplayAdapter::kEga, DisplayMonitor::kEnhanced);
  Int10(*m, 0x0012);  // a VGA mode
  EXPECT_EQ(Int10(*m, 0x0F00).al(), 0x03);
  m->memory().Write<uint16_t>(0xB8000, 0x1F41);
  Int10(*m, 0x0083);
  EXPECT_EQ(m->memory().Read<uint16_t>(0xB8000), 0x1F41);
}

TEST(BiosVideoTest, CursorPositionsBelongToTheirPage) {
  auto m = VideoMachine();
  Int10(*m, 0x0200, 0x0300, 0, 0x0A14);  // page 3: row 10, column 20
  Int10(*m, 0x0200, 0x0000, 0, 0x0102);
  EXPECT_EQ(Int10(*m, 0x0300, 0x0300).dx, 0x0A14);
  EXPECT_EQ(Int10(*m, 0x0300, 0x0000).dx, 0x0102);
  // Page 3 shown: its cursor is the hardware cursor, and 0Fh names the page.
  Int10(*m, 0x0503);
  EXPECT_EQ(Int10(*m, 0x0F00).bh(), 3);
  TextSnapshot snap;
  m->video().SnapshotText(&snap);
  EXPECT_EQ(snap.cursor_row, 10);
  EXPECT_EQ(snap.cursor_column, 20);
  // A character written on page 3 lands in its 4 KiB page.
  Int10(*m, 0x0E5A, 0x0300);
  EXPECT_EQ(m->memory().Read<uint8_t>(0xB8000 + 3 * 4096 + (10 * 80 + 20) * 2), 'Z');
  EXPECT_EQ(snap.cells[0], 0x0720);
}

TEST(BiosVideoTest, ScrollUpMovesTheWindowAndBlanksWithTheAttribute) {
  auto m = VideoMachine();
  for (int row = 0; row < 25; ++row) m->memory().Write<uint16_t>(0xB8000 + row * 160 + 20, uint16_t(0x0700 | ('A' + row)));
  Int10(*m, 0x0602, 0x1E00, 0x0505, 0x0A14);  // 2 lines, rows 5-10, columns 5-20, attribute 1Eh
  EXPECT_EQ(CellAt(*m, 0xB8000, 5, 10), 0x0700 | 'H');
  EXPECT_EQ(CellAt(*m, 0xB8000, 8, 10), 0x0700 | 'K');
  EXPECT_EQ(CellAt(*m, 0xB8000, 9, 10), 0x1E20);
  EXPECT_EQ(CellAt(*m, 0xB8000, 10, 10), 0x1E20);
  EXPECT_EQ(CellAt(*m, 0xB8000, 11, 10), 0x0700 | 'L');
  EXPECT_EQ(CellAt(*m, 0xB8000, 9, 4), 0x0720);  // outside the window
  Int10(*m, 0x0600, 0x7000, 0x0000, 0x184F);     // AL = 0 clears all
  EXPECT_EQ(CellAt(*m, 0xB8000, 11, 10), 0x7020);
}

TEST(BiosVideoTest, WriteStringScrollsAtTheBottomRowAndLeavesTheCursor) {
  auto m = VideoMachine();
  Int10(*m, 0x0200, 0, 0, 0x0A00);
  std::string text(1920, 'x');
  for (int i = 0; i < 24; ++i) text[size_t(i) * 80] = char('a' + i);
  std::memcpy(m->memory().Span(0x20000, 1920), text.data(), 1920);
  Regs r;
  r.ax = 0x1300;
  r.bx = 0x001F;
  r.cx = 1920;
  r.dx = 0x1800;  // row 24
  r.es = 0x2000;
  r.bp = 0;
  m->Int(0x10, r);
  // 24 lines written at row 24, each one scrolled up when it was full: line i ends at
  // row i, and the bottom row is blank with the attribute under the cursor.
  EXPECT_EQ(CellAt(*m, 0xB8000, 0, 0), 0x1F00 | 'a');
  EXPECT_EQ(CellAt(*m, 0xB8000, 22, 0), 0x1F00 | 'w');
  EXPECT_EQ(CellAt(*m, 0xB8000, 23, 0), 0x1F00 | 'x');
  EXPECT_EQ(CellAt(*m, 0xB8000, 24, 0), 0x1F20);
  EXPECT_EQ(Int10(*m, 0x0300).dx, 0x0A00);  // AL bit 0 clear: cursor not moved
}

TEST(BiosVideoTest, TeletypeDrawsTheFontInGraphicsModes) {
  auto m = VideoMachine();
  Int10(*m, 0x0012);
  Int10(*m, 0x0200, 0, 0, 0x0101);
  Int10(*m, 0x0EDB, 0x000C);  // full block, colour 12 (planes 2 and 3)
  PlanarMemory& p = *m->video().active().planes();
  const uint32_t first = 16 * 80 + 1;
  for (int y = 0; y < 16; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(p.plane(0)[first + y * 80], 0x00);
    EXPECT_EQ(p.plane(2)[first + y * 80], 0xFF);
    EXPECT_EQ(p.plane(3)[first + y * 80], 0xFF);
  }
  EXPECT_EQ(Int10(*m, 0x0300).dx, 0x0102);
  // DOS console output goes through the same teletype.
  Regs r;
  r.ax = 0x0200;
  r.dx = 'A';
  m->Int(0x21, r);
  EXPECT_EQ(Int10(*m, 0x0300).dx, 0x0103);
  EXPECT_NE(p.plane(0)[first + 1 + 5 * 80], 0);
}

TEST(BiosVideoTest, DisplayIdentificationAnswersPerProfile) {
  struct Case {
    DisplayAdapter display;
    DisplayMonitor monitor;
    DisplayAdapter second;
    uint16_t ax_1a, bx_1a;  // after AX = 1A00h
    uint8_t bl_12, bh_12, cl_12;  // after AH = 12h, BL = 10h
  } cases[] = {
      {DisplayAdapter::kVga, DisplayMonitor::kDefault, DisplayAdapter::kNone, 0x1A1A, 0x0008, 3, 0, 9},
      {DisplayAdapter::kVga, DisplayMonitor::kMonochrome, DisplayAdapter::kNone, 0x1A1A, 0x0007, 3, 1, 0x0B},
      {DisplayAdapter::kVga, DisplayMonitor::kDefault, DisplayAdapter::kMonochrome, 0x1A1A, 0x0108, 3, 0, 9},
      {DisplayAdapter::kEga, DisplayMonitor::kEnhanced, DisplayAdapter::kNone, 0x1A00, 0, 3, 0, 9},
      {DisplayAdapter::kEga, DisplayMonitor::kMonochrome, DisplayAdapter::kNone, 0x1A00, 0, 3, 1, 0x0B},
      {DisplayAdapter::kMonochrome, DisplayMonitor::kDefault, DisplayAdapter::kEga, 0x1A00, 0, 3, 0, 9},
      {DisplayAdapter::kCga, DisplayMonitor::kDefault, DisplayAdapter::kNone, 0x1A00, 0, 0x10, 0, 0},
      {DisplayAdapter::kHercules, DisplayMonitor::kDefault, DisplayAdapter::kNone, 0x1A00, 0, 0x10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.display) * 10 + int(c.second));
    auto m = VideoMachine(c.display, c.monitor, c.second);
    const Regs id = Int10(*m, 0x1A00);
    EXPECT_EQ(id.ax, c.ax_1a);
    EXPECT_EQ(id.bx, c.bx_1a);
    const Regs ega = Int10(*m, 0x1200, 0x0010);
    EXPECT_EQ(ega.bl(), c.bl_12);
    EXPECT_EQ(ega.bh(), c.bh_12);
    EXPECT_EQ(ega.cl(), c.cl_12);
  }
}

TEST(BiosVideoTest, AModeOnlyTheSecondAdapterHasSwitchesDisplays) {
  auto m = VideoMachine(DisplayAdapter::kVga, DisplayMonitor::kDefault, DisplayAdapter::kMonochrome);
  Int10(*m, 0x0007);
  EXPECT_EQ(m->video().active().kind(), AdapterKind::kMda);
  EXPECT_EQ(m->memory().Read<uint16_t>(bda::kEquipment) & 0x30, 0x30);
  EXPECT_EQ(Int10(*m, 0x1A00).bx, 0x0801);
  Int10(*m, 0x0E41);
  EXPECT_EQ(m->memory().Read<uint8_t>(0xB0000), 'A');
}

}  // namespace
}  // namespace vt
