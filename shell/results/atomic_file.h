#pragma once
#include <string>

namespace vt {

// A file written whole or not at all. A path that is a symbolic link stands for the
// file it leads to: the text goes to a temporary file in that file's directory, which
// is written, synced and closed, each step checked, and then renamed over it, so the
// link stays and a reader (or a run killed halfway) sees the old file or the new one.
// Only regular files are written: a device, a pipe, a socket or a directory is refused.
// A file the process has open as its output is written through that descriptor.
class AtomicFile {
 public:
  // "" when the file can be written; else the reason (its directory is missing or
  // takes no new file, the path leads to something other than a regular file, or
  // through a link that may not be followed).
  static std::string CheckWritable(const std::string& path);
  // Writes the file; "" on success, else the reason (the old file is left as it was).
  static std::string Write(const std::string& path, const std::string& text);
  // Writes a file that must not exist yet (no link is followed): it appears whole
  // under its name or not at all; *taken when the name was in use.
  static std::string WriteNew(const std::string& path, const std::string& text, bool* taken);
  // The path its symbolic links lead to (the path itself when it is none; a link to
  // nothing yet leads to the name it holds), or "" and the reason when a link may not
  // be followed: one in a sticky world-writable directory (/tmp) that belongs to
  // neither this user nor the directory's owner, as the kernel's protected links rule
  // has it, or a loop.
  static std::string FollowLinks(const std::string& path, std::string* reason);
  // The lowest of this process's open descriptors on the regular file `path` leads to
  // (/dev/stdout, a /proc/self/fd path, or the file a shell redirected into), or -1.
  // Such a file is the process's own output: renaming over it would cut it off, so
  // Write writes through that descriptor instead, after what the process wrote there.
  static int OwnOutputOf(const std::string& path);
};

}  // namespace vt
