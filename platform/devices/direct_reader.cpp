#include "platform/devices/direct_reader.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/runtime/regular_file.h"

namespace vt {

std::unique_ptr<DirectReader> DirectReader::Open(const std::string& path, std::string* error) {
  // Without blocking: opening a FIFO would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat st{};
  uint64_t bytes = 0;
  if (::fstat(fd, &st) != 0) {
    *error = path + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  if (S_ISBLK(st.st_mode)) {
    if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) bytes = 0;
  } else if (S_ISREG(st.st_mode)) {
    bytes = uint64_t(st.st_size);
  } else {
    ::close(fd);
    *error = path + ": " + rt::FileKindOf(st.st_mode) + "; it must be an image file or a block device";
    return nullptr;
  }
  // Direct reads from here on (and blocking ones, as a disk's are).
  if (::fcntl(fd, F_SETFL, O_DIRECT) != 0) {
    *error = path + ": its file system has no direct reads (" + std::strerror(errno) + ")";
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<DirectReader> reader(new DirectReader(fd, bytes, path));
  void* buffer = nullptr;
  if (::posix_memalign(&buffer, 4096, kBufferBytes) != 0) {
    *error = path + ": no memory for the read buffer";
    return nullptr;
  }
  reader->buffer_ = static_cast<uint8_t*>(buffer);
  // The logical block size: the smallest direct read the file or device accepts.
  if (bytes >= 4096) {
    if (::pread(fd, reader->buffer_, kSectorBytes, 0) < 0 && errno == EINVAL) reader->block_ = 4096;
    if (::pread(fd, reader->buffer_, reader->block_, 0) < 0) {
      *error = path + ": direct reads refused (" + std::strerror(errno) + ")";
      return nullptr;
    }
  }
  return reader;
}

DirectReader::~DirectReader() {
  std::free(buffer_);
  ::close(fd_);
}

bool DirectReader::ReadAligned(uint64_t offset, uint32_t length, uint32_t needed) {
  uint32_t done = 0;
  while (done < needed) {
    const ssize_t n = ::pread(fd_, buffer_ + done, length - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = path_ + ": read at byte " + std::to_string(offset + done) + ": " +
               (n < 0 ? std::strerror(errno) : "the file ends there (cut short since it was opened?)");
      return false;
    }
    done += uint32_t(n);
  }
  return true;
}

bool DirectReader::Read(uint64_t first, uint32_t count, uint8_t* dst) {
  if (first > sectors() || count > sectors() - first) {
    error_ = path_ + ": sector " + std::to_string(first) + " is past its end";
    return false;
  }
  uint64_t offset = first * kSectorBytes;
  uint64_t left = uint64_t(count) * kSectorBytes;
  while (left > 0) {
    const uint64_t start = offset / block_ * block_;
    const uint32_t skip = uint32_t(offset - start);
    const uint32_t take = uint32_t(std::min<uint64_t>(left, kBufferBytes - skip));
    // Whole blocks; at the end of a file whose size is no multiple the read is short.
    const uint32_t length = (skip + take + block_ - 1) / block_ * block_;
    if (!ReadAligned(start, length, skip + take)) return false;
    std::memcpy(dst, buffer_ + skip, take);
    dst += take;
    offset += take;
    left -= take;
  }
  return true;
}

}  // namespace vt
