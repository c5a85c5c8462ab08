#include "platform/runtime/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace vt::rt
