#include "shell/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vt {
namespace {

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

// A path that exists must be a regular file: renaming over a device or a directory
// would replace it.
std::string CheckTarget(const std::string& path) {
  struct stat st {};
  if (path.empty()) return "no file name";
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return "not a regular file";
  return "";
}

std::string Directory(const std::string& path) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

// A new temporary file in the directory of `path`; -1 and the reason when it fails.
int MakeTemporary(const std::string& path, std::string* temp, std::string* reason) {
  std::string name = path + ".tmp-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *reason = Reason("cannot create a file in " + Directory(path));
    return -1;
  }
  fchmod(fd, 0644);
  *temp = name;
  return fd;
}

}  // namespace

std::string AtomicFile::CheckWritable(const std::string& path) {
  std::string reason = CheckTarget(path);
  if (!reason.empty()) return reason;
  std::string temp;
  const int fd = MakeTemporary(path, &temp, &reason);
  if (fd < 0) return reason;
  close(fd);
  unlink(temp.c_str());
  return "";
}

std::string AtomicFile::Write(const std::string& path, const std::string& text) {
  std::string reason = CheckTarget(path);
  if (!reason.empty()) return reason;
  std::string temp;
  const int fd = MakeTemporary(path, &temp, &reason);
  if (fd < 0) return reason;
  size_t done = 0;
  while (done < text.size() && reason.empty()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0) done += size_t(n);
    else if (n == 0) reason = "write: no progress";
    else if (errno != EINTR) reason = Reason("write");
  }
  if (reason.empty() && fsync(fd) != 0) reason = Reason("sync");
  if (close(fd) != 0 && reason.empty()) reason = Reason("close");
  if (reason.empty() && rename(temp.c_str(), path.c_str()) != 0) reason = Reason("rename");
  if (!reason.empty()) unlink(temp.c_str());
  return reason;
}

}  // namespace vt
