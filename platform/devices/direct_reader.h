#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace vt {

// Read-only access to an image file or block device with O_DIRECT, so that every read
// reaches the device and none is served from the page cache. Reads go through an
// aligned buffer of its own in units of the device's logical block size.
class DirectReader {
 public:
  static constexpr uint32_t kSectorBytes = 512;

  // Opens `path` without blocking; nullptr and *error (the path and why) when it is not
  // an image file or block device, or cannot be opened for direct reads.
  static std::unique_ptr<DirectReader> Open(const std::string& path, std::string* error);
  ~DirectReader();
  DirectReader(const DirectReader&) = delete;
  DirectReader& operator=(const DirectReader&) = delete;

  // Whole 512-byte sectors the file or device holds.
  uint64_t sectors() const { return bytes_ / kSectorBytes; }
  // Reads `count` sectors from `first` into `dst`; false on a host read error or a
  // range past the end, with the path and the reason (the host's error) in error().
  bool Read(uint64_t first, uint32_t count, uint8_t* dst);
  const std::string& error() const { return error_; }

 private:
  DirectReader(int fd, uint64_t bytes, std::string path) : fd_(fd), bytes_(bytes), path_(std::move(path)) {}
  // Reads `length` bytes (whole blocks) at `offset` into the buffer; at least `needed`.
  bool ReadAligned(uint64_t offset, uint32_t length, uint32_t needed);

  int fd_;
  uint64_t bytes_;
  std::string path_;
  std::string error_;  // why the last read failed
  uint32_t block_ = kSectorBytes;  // the device's logical block size
  static constexpr uint32_t kBufferBytes = 64 * 1024;
  uint8_t* buffer_ = nullptr;      // kBufferBytes, aligned to 4096
};

}  // namespace vt
