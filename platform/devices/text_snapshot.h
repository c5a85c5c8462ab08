#pragma once
#include <array>
#include <cstdint>

namespace vt {

// A copy of what a text screen shows, taken from the display adapter's memory and
// registers at one moment. Whatever draws the screen for the user (the terminal view, a
// PNG) works from such a copy, never from a program's write path.
struct TextSnapshot {
  static constexpr int kMaxColumns = 80;
  static constexpr int kMaxRows = 50;

  bool text_mode = false;    // false: a graphics mode; the cells mean nothing
  bool monochrome = false;   // attributes in the monochrome sense (underline, intensity)
  bool blink_enabled = true; // attribute bit 7 blinks (else it brightens the background)
  uint8_t mode = 0;          // the BIOS video mode
  uint8_t columns = 80;
  uint8_t rows = 25;
  bool cursor_visible = true;
  uint8_t cursor_row = 0;
  uint8_t cursor_column = 0;
  // Cells row by row as text memory holds them: character in the low byte, attribute
  // in the high byte.
  std::array<uint16_t, kMaxColumns * kMaxRows> cells{};
};

}  // namespace vt
