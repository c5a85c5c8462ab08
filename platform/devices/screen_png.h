#pragma once
#include <string>

#include "platform/devices/video_system.h"

namespace vt {

// A screen as an 8-bit RGB PNG in memory; false (with *error) when there is no picture.
bool EncodeScreenPng(const ScreenImage& image, std::string* png_bytes, std::string* error);

// The file name a screen of that name gets: NAME reduced to letters, digits, '-' and
// '_' (a blank becomes '_'), so a name never leaves the directory it is written to.
std::string ScreenFileName(const std::string& name);

}  // namespace vt
