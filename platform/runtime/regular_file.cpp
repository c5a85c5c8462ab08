#include "platform/runtime/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace vt::rt {

const char* FileKindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

int OpenRegularFile(const std::string& path, int flags, std::string* error) {
  auto refuse = [&](const std::string& why, int code) {
    *error = path + ": " + why;
    errno = code;
    return -1;
  };
  struct stat st{};
  if ((flags & O_CREAT) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0 &&
      errno == ENOENT)
    return refuse("a link to nothing; no file is made where it points", EINVAL);
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int code = errno;
    // A FIFO without its other end refuses a writer (ENXIO): say what it is.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return refuse(std::string(FileKindOf(st.st_mode)) + ", not a regular file", EINVAL);
    return refuse(std::strerror(code), code);
  }
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    return refuse(std::strerror(code), code);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse(std::string(FileKindOf(st.st_mode)) + ", not a regular file", EINVAL);
  }
  // O_NONBLOCK stays: a regular file's reads and writes ignore it.
  return fd;
}

bool ReadRegularFile(const std::string& path, size_t max_bytes, std::string* text, std::string* error) {
  const int fd = OpenRegularFile(path, O_RDONLY, error);
  if (fd < 0) return false;
  auto too_large = [&] {
    *error = path + ": larger than " + std::to_string(max_bytes) + " bytes";
    ::close(fd);
    return false;
  };
  struct stat st{};
  if (::fstat(fd, &st) == 0 && uint64_t(st.st_size) > max_bytes) return too_large();
  // One byte past the bound tells a file that grew since from one that fits.
  std::string read(std::min<size_t>(size_t(st.st_size), max_bytes) + 1, '\0');
  size_t have = 0;
  while (have < read.size()) {
    const ssize_t n = ::read(fd, read.data() + have, read.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    have += size_t(n);
    if (have == read.size() && have <= max_bytes) read.resize(std::min(2 * have, max_bytes + 1));
  }
  if (have > max_bytes) return too_large();
  ::close(fd);
  read.resize(have);
  *text = std::move(read);
  return true;
}

}  // namespace vt::rt
