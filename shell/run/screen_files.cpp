#include "shell/run/screen_files.h"

#include <filesystem>

#include "platform/devices/screen_png.h"
#include "shell/results/atomic_file.h"

namespace vt {

std::string ScreenFiles::Prepare(const std::string& asked, std::string* directory) {
  // "shots/" names the link "shots" too (a trailing slash would follow it already).
  std::string path = asked;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::string reason;
  const std::string target = AtomicFile::FollowLinks(path, &reason);
  if (target.empty()) return reason;
  std::error_code ec;
  if (!std::filesystem::exists(target, ec)) std::filesystem::create_directories(target, ec);
  if (ec) return "cannot make the directory " + target + ": " + ec.message();
  if (!std::filesystem::is_directory(target, ec)) return target == path ? "not a directory" : target + " is not a directory";
  // A file that can be made there (and is removed at once) proves the directory takes screens.
  reason = AtomicFile::CheckWritable(target + "/.vantor-check");
  if (!reason.empty()) return reason;
  *directory = target;
  return "";
}

VideoSystem::ScreenSink ScreenFiles::Sink() {
  return [this](const VideoAdapter& adapter, const std::string& name) {
    const std::string path = directory_ + "/" + ScreenFileName(name);
    std::string png, error;
    if (EncodeScreenPng(adapter.Render(), &png, &error)) error = AtomicFile::Write(path, png);
    if (!error.empty()) failures_.push_back(path + ": " + error);
  };
}

std::vector<std::string> ScreenFiles::TakeFailures() {
  std::vector<std::string> taken;
  taken.swap(failures_);
  return taken;
}

}  // namespace vt
