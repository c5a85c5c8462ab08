#pragma once
#include <string>
#include <vector>

#include "platform/devices/video_system.h"

namespace vt {

// The PNG of every complete test screen (--screens): DIR/NAME.png, written whole
// through AtomicFile. A screen that cannot be written is kept as a failure of the
// test that showed it.
class ScreenFiles {
 public:
  // Before the first test: the directory the path leads to (a link is followed, and a
  // missing directory made) must be one that takes new files. "" when it does (its
  // path in *directory), else the reason.
  static std::string Prepare(const std::string& asked, std::string* directory);

  explicit ScreenFiles(std::string directory) : directory_(std::move(directory)) {}
  // The sink for VideoSystem::SetScreenSink; it lives as long as this object.
  VideoSystem::ScreenSink Sink();
  // The screens that could not be written since the last call ("file: reason").
  std::vector<std::string> TakeFailures();

 private:
  std::string directory_;
  std::vector<std::string> failures_;
};

}  // namespace vt
