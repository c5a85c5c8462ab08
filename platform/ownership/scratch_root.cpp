#include "platform/ownership/scratch_root.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace vt {
namespace {

constexpr const char* kOwnerFile = ".owner";

std::string TempParent() {
  const char* env = std::getenv("TMPDIR");
  return env && *env ? env : "/tmp";
}

}  // namespace

void ScratchRoot::SweepOrphans(const std::string& parent) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
    if (entry.path().filename().string().rfind("vantor-", 0) != 0) continue;
    const int fd = open((entry.path() / kOwnerFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    // Held while removing, so a second sweeper cannot take it for live.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) std::filesystem::remove_all(entry.path(), ec);
    close(fd);
  }
}

ScratchRoot::ScratchRoot() {
  const std::string parent = TempParent();
  SweepOrphans(parent);
  std::string pattern = parent + "/vantor-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory in " + parent);
  path_ = pattern;
  // The owner file is locked before it gets its name, so no sweeper ever sees it free.
  const std::string fresh = path_ + "/.owner-new";
  owner_fd_ = open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (owner_fd_ < 0 || flock(owner_fd_, LOCK_EX) != 0 ||
      rename(fresh.c_str(), (path_ + "/" + kOwnerFile).c_str()) != 0) {
    Remove();
    throw std::runtime_error("cannot lock the scratch directory " + pattern);
  }
}

void ScratchRoot::Remove() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  path_.clear();
  if (owner_fd_ >= 0) close(owner_fd_);
  owner_fd_ = -1;
}

ScratchRoot::~ScratchRoot() { Remove(); }

}  // namespace vt
