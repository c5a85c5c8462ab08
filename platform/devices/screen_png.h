#pragma once
#include <string>

#include "platform/devices/video_system.h"

namespace vt {

// Writes a screen as an 8-bit RGB PNG; false (with *error) when the file cannot be written.
bool WriteScreenPng(const ScreenImage& image, const std::string& path, std::string* error);

// A screen sink that writes DIR/NAME.png for every complete screen, NAME reduced to
// letters, digits, '-' and '_' (a blank becomes '_'), so a name never leaves DIR.
// Failures go to the standard error stream.
VideoSystem::ScreenSink PngScreenSink(const std::string& directory);

// The file name a screen of that name gets.
std::string ScreenFileName(const std::string& name);

}  // namespace vt
