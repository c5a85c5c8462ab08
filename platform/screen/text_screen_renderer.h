#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/devices/text_snapshot.h"

namespace vt {

// Turns snapshots of a text screen into the bytes that show them on an ANSI terminal:
// characters of code page 437 as UTF-8 (the control range as its screen glyphs),
// attributes as the 16 ANSI colours (bright colours for intensity, the blink attribute
// as blinking or, with blinking off, as a bright background), monochrome attributes as
// underline, reverse, bright and invisible, and the cursor. After the first frame only
// the cells that changed are sent. What lies beyond the terminal's size is left out.
class TextScreenRenderer {
 public:
  // The bytes that bring the terminal (rows x columns) from the previous frame to `s`.
  std::string Frame(const TextSnapshot& s, int terminal_rows, int terminal_columns);
  // The next frame draws the whole screen again.
  void Invalidate() { drawn_ = false; }

 private:
  struct Style {
    uint8_t foreground = 0, background = 0;  // SGR codes
    bool blink = false, underline = false;
    bool operator==(const Style&) const = default;
  };
  static Style StyleOf(const TextSnapshot& s, uint8_t attribute);
  void Cell(std::string& out, const TextSnapshot& s, int row, int column, uint16_t cell);
  void Cursor(std::string& out, const TextSnapshot& s, int rows, int columns);

  bool drawn_ = false;
  bool text_mode_ = false, monochrome_ = false, blink_enabled_ = true;
  int rows_ = 0, columns_ = 0, terminal_columns_ = 0;
  std::array<uint16_t, TextSnapshot::kMaxColumns * TextSnapshot::kMaxRows> cells_{};
  Style style_;
  bool style_known_ = false;
  int at_row_ = -1, at_column_ = -1;  // where the terminal's cursor is; -1 unknown
  bool cursor_shown_ = false, cursor_known_ = false;
  int cursor_row_ = -1, cursor_column_ = -1;
};

}  // namespace vt
