#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vt::seeker {

// A disk image of `sectors` 512-byte sectors in a directory of its own, each sector
// numbered in its first four bytes (sectors from `written` on are left sparse).
class ImageFile {
 public:
  explicit ImageFile(uint64_t sectors, uint64_t written = UINT64_MAX) {
    char dir[] = "/tmp/seeker-image-XXXXXX";
    dir_ = mkdtemp(dir) ? dir : "";
    path_ = dir_ + "/disk.img";
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<uint8_t> sector(512);
    for (uint64_t s = 0; s < sectors && s < written; ++s) {
      const uint32_t number = uint32_t(s);
      std::memcpy(sector.data(), &number, sizeof number);
      for (int b = 4; b < 512; ++b) sector[b] = uint8_t(b);
      if (::write(fd, sector.data(), sector.size()) != 512) break;
    }
    if (::ftruncate(fd, off_t(sectors * 512)) != 0) path_.clear();
    ::close(fd);
  }
  ~ImageFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
};

}  // namespace vt::seeker
