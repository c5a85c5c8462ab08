#pragma once
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace vt::host_file {

// read(2), write(2) and lseek(2) as bare system calls. The DOS file services make them
// once per record in timed loops; libc's wrappers add cancellation-point bookkeeping
// around each call, which the platform never uses (no thread is ever cancelled).
#if defined(__x86_64__) && defined(__linux__)
inline long Syscall3(long number, long a, long b, long c) {
  long result;
  asm volatile("syscall" : "=a"(result) : "0"(number), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
  if (result < 0 && result > -4096) {
    errno = int(-result);
    return -1;
  }
  return result;
}
inline ssize_t Read(int fd, void* buffer, size_t n) { return Syscall3(SYS_read, fd, long(buffer), long(n)); }
inline ssize_t Write(int fd, const void* data, size_t n) { return Syscall3(SYS_write, fd, long(data), long(n)); }
inline off_t Seek(int fd, off_t offset, int whence) { return Syscall3(SYS_lseek, fd, long(offset), whence); }
#else
inline ssize_t Read(int fd, void* buffer, size_t n) { return ::read(fd, buffer, n); }
inline ssize_t Write(int fd, const void* data, size_t n) { return ::write(fd, data, n); }
inline off_t Seek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
#endif

}  // namespace vt::host_file
