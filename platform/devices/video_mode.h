#pragma once
#include <cstdint>

namespace vt {

// A BIOS video mode as the adapters and the video BIOS see it.
struct VideoMode {
  uint8_t number;
  bool text;
  bool monochrome;      // the monochrome side: CRTC at 3B4h, memory at B0000h
  uint8_t columns, rows;
  uint16_t width, height;  // graphics modes: pixels
  uint8_t char_height;     // graphics modes: lines of a character cell
  bool planar;             // 16-colour (or 2-colour) planar graphics at A0000h
  uint16_t bytes_per_line; // planar modes: bytes of one plane line
};

// The modes this platform knows (text 00h-03h and 07h, planar 0Dh-12h); nullptr else.
const VideoMode* FindVideoMode(uint8_t number);

}  // namespace vt
