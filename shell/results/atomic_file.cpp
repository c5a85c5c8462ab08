#include "shell/results/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vt {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one path
constexpr mode_t kNewFileMode = 0644;

std::string Reason(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string Directory(const std::string& path) {
  const std::string dir = std::filesystem::path(path).parent_path().string();
  return dir.empty() ? "." : dir;
}

const char* Kind(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// The kernel follows a link in a sticky world-writable directory only for the link's
// owner or when the directory's owner made it; a link followed by hand keeps that rule.
bool MayFollow(const std::string& link, const struct stat& link_stat) {
  struct stat dir {};
  if (stat(Directory(link).c_str(), &dir) != 0) return true;
  const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
  return !shared || link_stat.st_uid == geteuid() || link_stat.st_uid == dir.st_uid;
}

// Where the text goes: the final target of the path's links, which must be a regular
// file when it exists. *mode is the mode the new file gets (the old file's, if any).
std::string Target(const std::string& path, std::string* target, mode_t* mode) {
  if (path.empty()) return "no file name";
  std::string reason;
  *target = AtomicFile::FollowLinks(path, &reason);
  if (target->empty()) return reason;
  struct stat st {};
  // Through every link as the kernel sees it: a /proc/self/fd link to a pipe has no
  // target to name.
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    struct stat at {};
    const bool named = *target != path && lstat(target->c_str(), &at) == 0;
    return "not a regular file: " + (named ? *target + " is " : std::string()) + Kind(st.st_mode);
  }
  *mode = kNewFileMode;
  if (lstat(target->c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return "not a regular file: " + *target + " is " + Kind(st.st_mode);
    *mode = st.st_mode & 07777;
  }
  return "";
}

// Writes `text` to a new temporary file beside `target`, synced and closed; "" and its
// name in *temp, else the reason (and *temp, when made, to remove).
std::string WriteTemporary(const std::string& target, mode_t mode, const std::string& text, std::string* temp) {
  std::string name = target + ".tmp-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) return Reason("cannot create a file in " + Directory(target));
  *temp = name;
  std::string reason;
  if (fchmod(fd, mode) != 0) reason = Reason("chmod");
  size_t done = 0;
  while (done < text.size() && reason.empty()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0) done += size_t(n);
    else if (n == 0) reason = "write: no progress";
    else if (errno != EINTR) reason = Reason("write");
  }
  if (reason.empty() && fsync(fd) != 0) reason = Reason("sync");
  if (close(fd) != 0 && reason.empty()) reason = Reason("close");
  return reason;
}

std::string WriteThrough(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0) done += size_t(n);
    else if (n < 0 && errno == EINTR) continue;
    else return n < 0 ? Reason("write") : "write: no progress";
  }
  return "";
}

}  // namespace

std::string AtomicFile::FollowLinks(const std::string& path, std::string* reason) {
  std::string at = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    if (hops == kMaxLinks) return *reason = path + ": too many levels of symbolic links", "";
    if (!MayFollow(at, st))
      return *reason = at + " is a link in a shared directory that belongs to another user", "";
    char text[PATH_MAX];
    const ssize_t n = readlink(at.c_str(), text, sizeof text - 1);
    if (n < 0) return *reason = Reason("cannot read the link " + at), "";
    const std::string next(text, size_t(n));
    at = next[0] == '/' || at.find('/') == std::string::npos ? next : Directory(at) + "/" + next;
  }
}

int AtomicFile::OwnOutputOf(const std::string& path) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return -1;
  std::error_code ec;
  int lowest = -1;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    struct stat open {};
    if (fstat(fd, &open) == 0 && open.st_dev == file.st_dev && open.st_ino == file.st_ino &&
        (lowest < 0 || fd < lowest))
      lowest = fd;
  }
  return lowest;
}

std::string AtomicFile::CheckWritable(const std::string& path) {
  if (const int fd = OwnOutputOf(path); fd >= 0)
    return (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY ? "open only for reading" : "";
  std::string target, temp;
  mode_t mode = kNewFileMode;
  std::string reason = Target(path, &target, &mode);
  if (reason.empty()) reason = WriteTemporary(target, mode, "", &temp);
  if (!temp.empty()) unlink(temp.c_str());
  return reason;
}

std::string AtomicFile::Write(const std::string& path, const std::string& text) {
  if (const int fd = OwnOutputOf(path); fd >= 0) return WriteThrough(fd, text);
  std::string target, temp;
  mode_t mode = kNewFileMode;
  std::string reason = Target(path, &target, &mode);
  if (reason.empty()) reason = WriteTemporary(target, mode, text, &temp);
  if (reason.empty()) {
    if (rename(temp.c_str(), target.c_str()) == 0) return "";
    reason = Reason("rename");
  }
  if (!temp.empty()) unlink(temp.c_str());
  return reason;
}

std::string AtomicFile::WriteNew(const std::string& path, const std::string& text, bool* taken) {
  std::string temp;
  *taken = false;
  std::string reason = WriteTemporary(path, kNewFileMode, text, &temp);
  // A hard link is made only under a free name: the file appears there whole. Where
  // the file system has no hard links (FAT), the name is taken first, empty.
  if (reason.empty() && link(temp.c_str(), path.c_str()) != 0) {
    int fd = -1;
    if (errno == EPERM || errno == EOPNOTSUPP) fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, kNewFileMode);
    if (fd >= 0) {
      close(fd);
      if (rename(temp.c_str(), path.c_str()) == 0) return "";
      reason = Reason("rename");
      unlink(path.c_str());
    } else {
      *taken = errno == EEXIST;
      reason = Reason("cannot create " + path);
    }
  }
  if (!temp.empty()) unlink(temp.c_str());
  return reason;
}

}  // namespace vt
