#include "platform/devices/keyboard.h"

namespace vt {

void Keyboard::Press(uint16_t keystroke) {
  {
    std::lock_guard lock(mutex_);
    keys_.push_back(keystroke);
  }
  arrived_.notify_all();
}

std::optional<uint16_t> Keyboard::Take() {
  std::lock_guard lock(mutex_);
  if (keys_.empty()) return std::nullopt;
  const uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

bool Keyboard::Pending() const {
  std::lock_guard lock(mutex_);
  return !keys_.empty();
}

bool Keyboard::WaitPending(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, timeout, [this] { return !keys_.empty(); });
}

}  // namespace vt
