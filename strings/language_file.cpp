#include "strings/language_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/machine.h"
#include "platform/runtime/regular_file.h"
#include "strings/lng_format.h"

namespace vt {

LanguageFile::LanguageFile(const char* name) {
  int fd = rt::OpenRegularFile(name, O_RDONLY, &problem_);
  struct stat st {};
  if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > off_t(kMaxLanguageFileBytes)) {
    ::close(fd);
    fd = -1;
    problem_ = std::string(name) + ": larger than " + std::to_string(kMaxLanguageFileBytes) + " bytes";
    errno = EFBIG;
  }
  if (fd >= 0 && !(file_ = fdopen(fd, "rb"))) ::close(fd);
  if (!file_) open_error_ = errno;
  if (open_error_ && open_error_ != EINVAL && open_error_ != EFBIG) problem_ = std::strerror(open_error_);
}

void LanguageFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool LanguageFile::Seek(uint64_t position) {
  return position <= uint64_t(INT32_MAX) && std::fseek(file_, long(position), SEEK_SET) == 0;
}

int64_t LanguageFile::Tell() { return std::ftell(file_); }

bool LanguageFile::Read(void* dst, uint32_t length) {
  return length == 0 || std::fread(dst, 1, length, file_) == length;
}

bool LanguageFile::ReadTo(FarPtr dst, uint32_t length) {
  if (length == 0) return true;
  return Read(Machine::Current().memory().Span(dst, length), length);
}

}  // namespace vt
