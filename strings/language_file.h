#pragma once
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/memory/far_ptr.h"

namespace vt {

// The language file, open for reading (untranslated) while a string object loads from
// it. Reads land in machine memory through checked spans; every read is exact.
class LanguageFile {
 public:
  // Only a regular file opens: a FIFO or a device would block a read or never end.
  explicit LanguageFile(const char* name);
  ~LanguageFile() { Close(); }
  LanguageFile(const LanguageFile&) = delete;
  LanguageFile& operator=(const LanguageFile&) = delete;

  bool is_open() const { return file_ != nullptr; }
  // Why the file did not open, when it is something other than its absence (too many
  // open files, no permission, no regular file): the host's text, for a line after the
  // program's own.
  const char* OpenProblem() const { return file_ || open_error_ == ENOENT ? nullptr : problem_.c_str(); }
  void Close();
  bool Seek(uint64_t position);
  // Current position, or -1 if unknown.
  int64_t Tell();
  bool Read(void* dst, uint32_t length);
  // Reads `length` bytes to a far address in machine memory.
  bool ReadTo(FarPtr dst, uint32_t length);
  // One byte, or -1 at the end or on an error.
  int ReadByte() { return std::fgetc(file_); }

 private:
  std::FILE* file_ = nullptr;
  int open_error_ = 0;
  std::string problem_;
};

}  // namespace vt
