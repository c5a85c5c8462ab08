#include "platform/screen/text_screen_renderer.h"

#include <algorithm>

#include "platform/screen/code_page_437.h"

namespace vt {
namespace {

// Screen glyphs of characters 00h..1Fh and 7Fh.
constexpr char32_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char32_t kDeleteGlyph = 0x2302;

// ANSI colour numbers of the PC's colours 0..7 (black, blue, green, cyan, red,
// magenta, brown, light grey).
constexpr uint8_t kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

void AppendCharacter(std::string& out, uint8_t c) {
  if (c < 0x20) return AppendUtf8(out, kControlGlyphs[c]);
  if (c == 0x7F) return AppendUtf8(out, kDeleteGlyph);
  if (c < 0x80) {
    out += char(c);
    return;
  }
  out += Cp437CharToUtf8(c);
}

void MoveTo(std::string& out, int row, int column) {
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

TextScreenRenderer::Style TextScreenRenderer::StyleOf(const TextSnapshot& s, uint8_t a) {
  Style style;
  const bool blink_bit = a & 0x80;
  style.blink = blink_bit && s.blink_enabled;
  if (s.monochrome) {
    const uint8_t low = a & 0x77;
    if (low == 0x00 || low == 0x08 || low == 0x80 || low == 0x88) {  // nothing shows
      style.foreground = 30;
      style.background = 40;
    } else if (low == 0x70) {  // reverse
      style.foreground = 30;
      style.background = 47;
    } else {
      style.foreground = a & 0x08 ? 97 : 37;
      style.background = 40;
      style.underline = (a & 0x07) == 0x01;
    }
    return style;
  }
  style.foreground = uint8_t((a & 0x08 ? 90 : 30) + kAnsiColour[a & 7]);
  const bool bright_background = blink_bit && !s.blink_enabled;
  style.background = uint8_t((bright_background ? 100 : 40) + kAnsiColour[(a >> 4) & 7]);
  return style;
}

void TextScreenRenderer::Cell(std::string& out, const TextSnapshot& s, int row, int column, uint16_t cell) {
  if (at_row_ != row || at_column_ != column) MoveTo(out, row, column);
  const Style style = StyleOf(s, uint8_t(cell >> 8));
  if (!style_known_ || !(style == style_)) {
    out += "\x1b[0;" + std::to_string(style.foreground) + ";" + std::to_string(style.background);
    if (style.blink) out += ";5";
    if (style.underline) out += ";4";
    out += "m";
    style_ = style;
    style_known_ = true;
  }
  AppendCharacter(out, uint8_t(cell));
  at_row_ = row;
  // A character in the last column leaves the terminal's cursor waiting to wrap.
  at_column_ = column + 1 < terminal_columns_ ? column + 1 : -1;
  if (at_column_ < 0) at_row_ = -1;
}

void TextScreenRenderer::Cursor(std::string& out, const TextSnapshot& s, int rows, int columns) {
  const bool show = s.text_mode && s.cursor_visible && s.cursor_row < rows && s.cursor_column < columns;
  if (show) {
    if (at_row_ != s.cursor_row || at_column_ != s.cursor_column) MoveTo(out, s.cursor_row, s.cursor_column);
    at_row_ = s.cursor_row;
    at_column_ = s.cursor_column;
    if (!cursor_shown_ || !cursor_known_) out += "\x1b[?25h";
  } else if (cursor_shown_ || !cursor_known_) {
    out += "\x1b[?25l";
  }
  cursor_shown_ = show;
  cursor_known_ = true;
  cursor_row_ = show ? s.cursor_row : -1;
  cursor_column_ = show ? s.cursor_column : -1;
}

std::string TextScreenRenderer::Frame(const TextSnapshot& s, int terminal_rows, int terminal_columns) {
  const int rows = std::min<int>(std::min<int>(s.rows, TextSnapshot::kMaxRows), terminal_rows);
  const int columns = std::min<int>(std::min<int>(s.columns, TextSnapshot::kMaxColumns), terminal_columns);
  std::string out;
  const bool full = !drawn_ || s.text_mode != text_mode_ || s.monochrome != monochrome_ ||
                    s.blink_enabled != blink_enabled_ || rows != rows_ || columns != columns_ ||
                    terminal_columns != terminal_columns_;
  if (full) {
    out += "\x1b[0m\x1b[2J";
    style_known_ = false;
    cursor_known_ = false;
    at_row_ = at_column_ = -1;
  }
  text_mode_ = s.text_mode;
  monochrome_ = s.monochrome;
  blink_enabled_ = s.blink_enabled;
  rows_ = rows;
  columns_ = columns;
  terminal_columns_ = terminal_columns;
  bool changed = full;
  if (s.text_mode) {
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const uint16_t cell = s.cells[size_t(r) * s.columns + c];
        uint16_t& last = cells_[size_t(r) * TextSnapshot::kMaxColumns + c];
        if (!full && cell == last) continue;
        Cell(out, s, r, c, cell);
        last = cell;
        changed = true;
      }
    }
  }
  const bool cursor_moved = (s.text_mode && s.cursor_visible && s.cursor_row < rows && s.cursor_column < columns)
                                ? (s.cursor_row != cursor_row_ || s.cursor_column != cursor_column_)
                                : cursor_shown_;
  if (changed || cursor_moved) Cursor(out, s, rows, columns);
  drawn_ = true;
  return out;
}

}  // namespace vt
