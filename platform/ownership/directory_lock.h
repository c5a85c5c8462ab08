#pragma once
#include <memory>
#include <string>

namespace vt {

// An exclusive flock on a directory, held while the object lives (the descriptor is
// close-on-exec, so no child holds it). Locks are per open file, so they also
// exclude a second machine in the same process and one in another PID namespace.
class DirectoryLock {
 public:
  // nullptr when another run holds the directory or it cannot be opened; *error says which.
  static std::unique_ptr<DirectoryLock> Take(const std::string& directory, std::string* error);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  explicit DirectoryLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace vt
