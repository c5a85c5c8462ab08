#pragma once
#include <string>

namespace vt {

// A file written whole or not at all: the text goes to a temporary file beside it,
// which is written, synced and closed, each step checked, and then renamed over the
// old one. A reader (or a run killed halfway) sees the old file or the new one.
class AtomicFile {
 public:
  // "" when the file can be written; else the reason (its directory is missing or
  // takes no new file, or the path names something other than a regular file).
  static std::string CheckWritable(const std::string& path);
  // Writes the file; "" on success, else the reason (the old file is left as it was).
  static std::string Write(const std::string& path, const std::string& text);
};

}  // namespace vt
