#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace vt {

// The keyboard and its controller as the BIOS meets them: keystrokes that arrived from
// the host (the terminal, or a test), each a scan code in the high byte and a character
// in the low byte, waiting for the keyboard interrupt (INT 09h) to take them into the
// BIOS type-ahead buffer. Keys may arrive from any thread.
class Keyboard {
 public:
  static constexpr uint16_t kEsc = 0x011B;

  void Press(uint16_t keystroke);
  // The oldest keystroke not yet taken.
  std::optional<uint16_t> Take();
  bool Pending() const;
  // Waits until a keystroke is pending or the time is up; true when one is.
  bool WaitPending(std::chrono::milliseconds timeout);

 private:
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<uint16_t> keys_;
};

}  // namespace vt
