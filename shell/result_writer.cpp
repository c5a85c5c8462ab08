#include "shell/result_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "shell/atomic_file.h"

namespace vt {
namespace {

// The descriptor of the process's own regular file that `path` leads to, or -1.
int OwnOutput(const std::string& path) {
  const int fd = AtomicFile::OwnDescriptorOf(path);
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fd : -1;
}

std::string WriteThrough(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0) done += size_t(n);
    else if (n < 0 && errno == EINTR) continue;
    else return std::string("write: ") + (n < 0 ? std::strerror(errno) : "no progress");
  }
  return "";
}

}  // namespace

WriteFailure ResultWriter::Prepare(const std::string& results_dir, bool make_directory) const {
  std::error_code ec;
  if (make_directory) std::filesystem::create_directories(results_dir, ec);
  if (ec) return {results_dir, ec.message()};
  if (const std::string reason = AtomicFile::CheckWritable(results_dir + "/.new-result"); !reason.empty())
    return {results_dir + "/", reason};
  for (const auto& p : paths_) {
    if (const int fd = OwnOutput(p); fd >= 0) {
      if ((fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) return {p, "open only for reading"};
      continue;
    }
    const std::string reason = AtomicFile::CheckWritable(p);
    if (!reason.empty()) return {p, reason};
  }
  return {};
}

WriteFailure ResultWriter::Save(const std::string& text, bool last) const {
  for (const auto& p : paths_) {
    const int own = OwnOutput(p);
    if (own >= 0 && !last) continue;
    const std::string reason = own >= 0 ? WriteThrough(own, text) : AtomicFile::Write(p, text);
    if (!reason.empty()) return {p, reason};
  }
  return {};
}

}  // namespace vt
