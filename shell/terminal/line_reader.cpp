#include "shell/terminal/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vt {

std::optional<std::string> LineReader::Read() {
  for (;;) {
    if (const size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (cancelled_ && cancelled_()) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready < 0 && errno != EINTR) return std::nullopt;
    if (ready <= 0) continue;
    char bytes[256];
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      if (pending_.empty()) return std::nullopt;
      std::string last = std::move(pending_);  // a last line without its end
      pending_.clear();
      return last;
    }
    pending_.append(bytes, size_t(n));
  }
}

}  // namespace vt
