#pragma once
#include <sys/types.h>

#include <string>

namespace vt::rt {

// What a file that is not a regular file is, for messages: "a directory", "a FIFO",
// "a character device", "a block device", "a socket".
const char* FileKindOf(mode_t mode);

// Opens `path` with `flags` (O_RDONLY, O_WRONLY or O_RDWR, with O_CREAT, O_TRUNC,
// O_APPEND as wanted) only when it is, or becomes, a regular file: opened without
// blocking (a FIFO would wait for its other end), then refused unless fstat says it is
// regular; with O_CREAT, a link that points at nothing is refused too, so no file is
// made where the link leads. A link to a regular file is written through, never
// replaced. Returns the descriptor (close-on-exec; O_NONBLOCK, which a regular file's
// reads and writes ignore), or -1 with errno
// (EINVAL for a file of the wrong kind) and *error: the path and why.
int OpenRegularFile(const std::string& path, int flags, std::string* error);

// Reads all of the regular file `path` into *text when it holds at most `max_bytes`;
// else false with *error: the path and why (no such file, not a regular file, larger
// than the bound). Nothing waits: a FIFO or a device is refused before its first read.
bool ReadRegularFile(const std::string& path, size_t max_bytes, std::string* text, std::string* error);

}  // namespace vt::rt
