#pragma once
#include <functional>
#include <optional>
#include <string>

namespace vt {

// Lines typed at a prompt, read from a descriptor. While it waits for input it looks at
// `cancelled` every 100 ms, so that a Ctrl-C at a prompt (which the run guard only
// notes) cancels the question instead of waiting for Enter. Bytes after a line's end
// are kept for the next line.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  void set_cancel_check(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
  // The next line without its end; nullopt at the end of input or once cancelled.
  std::optional<std::string> Read();

 private:
  int fd_;
  std::function<bool()> cancelled_;
  std::string pending_;
};

}  // namespace vt
