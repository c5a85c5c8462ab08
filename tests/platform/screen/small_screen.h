#pragma once
#include <cstring>

#include "platform/devices/text_snapshot.h"

namespace vt {

// A small text screen of blanks in light grey on black with `text` from its top left,
// cursor hidden.
inline TextSnapshot SmallScreen(int columns, int rows, const char* text = "") {
  TextSnapshot s;
  s.text_mode = true;
  s.columns = uint8_t(columns);
  s.rows = uint8_t(rows);
  s.cursor_visible = false;
  for (auto& c : s.cells) c = 0x0720;
  for (size_t i = 0; i < std::strlen(text); ++i) s.cells[i] = uint16_t(0x0700 | uint8_t(text[i]));
  return s;
}

}  // namespace vt
