#include "platform/screen/text_screen_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/screen/small_screen.h"

namespace vt {
namespace {

constexpr char kClear[] = "\x1b[0m\x1b[2J";
constexpr char kHide[] = "\x1b[?25l";

TextSnapshot Small() { return SmallScreen(3, 2); }

TEST(TextScreenRendererTest, TheFirstFrameDrawsEveryCellAndLaterOnesOnlyChanges) {
  TextScreenRenderer r;
  TextSnapshot s = Small();
  EXPECT_EQ(r.Frame(s, 25, 80), std::string(kClear) + "\x1b[1;1H\x1b[0;37;40m   \x1b[2;1H   " + kHide);
  EXPECT_EQ(r.Frame(s, 25, 80), "") << "nothing changed";
  s.cells[4] = 0x1E41;  // row 1, column 1: 'A' yellow on blue
  s.cells[5] = 0x1E42;
  EXPECT_EQ(r.Frame(s, 25, 80), "\x1b[2;2H\x1b[0;93;44mAB");
  r.Invalidate();
  EXPECT_EQ(r.Frame(s, 25, 80).rfind(kClear, 0), 0u) << "drawn whole again";
}

TEST(TextScreenRendererTest, AttributesBecomeAnsiStyles) {
  const struct {
    bool monochrome, blink_enabled;
    uint8_t attribute;
    const char* style;
  } cases[] = {
      {false, true, 0x07, "0;37;40"},   {false, true, 0x4F, "0;97;41"},  {false, true, 0x21, "0;34;42"},
      {false, true, 0x9C, "0;91;44;5"}, {false, false, 0x9C, "0;91;104"}, {false, true, 0x60, "0;30;43"},
      {true, true, 0x07, "0;37;40"},    {true, true, 0x0F, "0;97;40"},   {true, true, 0x01, "0;37;40;4"},
      {true, true, 0x70, "0;30;47"},    {true, true, 0x00, "0;30;40"},   {true, true, 0x87, "0;37;40;5"},
  };
  for (const auto& c : cases) {
    TextSnapshot s = Small();
    s.columns = 1;
    s.rows = 1;
    s.monochrome = c.monochrome;
    s.blink_enabled = c.blink_enabled;
    s.cells[0] = uint16_t(c.attribute << 8 | 'x');
    TextScreenRenderer r;
    EXPECT_EQ(r.Frame(s, 25, 80), std::string(kClear) + "\x1b[1;1H\x1b[" + c.style + "mx" + kHide)
        << int(c.attribute) << (c.monochrome ? " mono" : "");
  }
}

TEST(TextScreenRendererTest, CodePage437IsDrawnAsUtf8) {
  TextSnapshot s = Small();
  s.cells[0] = 0x07C9;  // ╔
  s.cells[1] = 0x0701;  // ☺
  s.cells[2] = 0x0700;  // blank
  s.cells[3] = 0x0784;  // ä
  TextScreenRenderer r;
  EXPECT_EQ(r.Frame(s, 25, 80), std::string(kClear) + "\x1b[1;1H\x1b[0;37;40m\u2554\u263a \x1b[2;1H\u00e4  " + kHide);
}

TEST(TextScreenRendererTest, TheCursorIsPlacedShownAndHidden) {
  TextScreenRenderer r;
  TextSnapshot s = Small();
  s.cursor_visible = true;
  s.cursor_row = 1;
  s.cursor_column = 2;
  EXPECT_EQ(r.Frame(s, 25, 80), std::string(kClear) + "\x1b[1;1H\x1b[0;37;40m   \x1b[2;1H   \x1b[2;3H\x1b[?25h");
  s.cursor_column = 0;
  EXPECT_EQ(r.Frame(s, 25, 80), "\x1b[2;1H");
  s.cursor_row = 37;  // below the screen, as a program may put it
  EXPECT_EQ(r.Frame(s, 25, 80), kHide);
  EXPECT_EQ(r.Frame(s, 25, 80), "");
}

TEST(TextScreenRendererTest, WhatLiesBeyondTheTerminalIsLeftOut) {
  TextScreenRenderer r;
  TextSnapshot s = Small();
  s.cells[2] = 0x0758;  // last column
  s.cells[3] = 0x0759;  // second row
  EXPECT_EQ(r.Frame(s, 1, 2), std::string(kClear) + "\x1b[1;1H\x1b[0;37;40m  " + kHide);
  // After a character in the terminal's last column the cursor is placed again.
  EXPECT_EQ(r.Frame(s, 2, 3), std::string(kClear) + "\x1b[1;1H\x1b[0;37;40m  X\x1b[2;1HY  " + kHide);
}

TEST(TextScreenRendererTest, AGraphicsModeShowsAnEmptyScreen) {
  TextScreenRenderer r;
  TextSnapshot s = Small();
  s.text_mode = false;
  s.cursor_visible = true;
  EXPECT_EQ(r.Frame(s, 25, 80), std::string(kClear) + kHide);
  s.text_mode = true;
  s.cursor_visible = false;
  EXPECT_EQ(r.Frame(s, 25, 80), std::string(kClear) + "\x1b[1;1H\x1b[0;37;40m   \x1b[2;1H   " + kHide);
}

}  // namespace
}  // namespace vt
