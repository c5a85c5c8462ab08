#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vt {

// Turns the bytes a terminal sends into PC keystrokes (scan code in the high byte,
// character in the low byte, as INT 16h returns them; US layout): printable ASCII,
// Enter, Tab, Backspace, Esc, control letters, and the cursor, editing and F1-F10 keys
// from their escape sequences. An Esc byte alone is the Esc key only once no sequence
// follows: the reader calls Flush when the terminal has been quiet for a moment.
// Bytes it does not know are dropped.
class TerminalKeyDecoder {
 public:
  void Feed(uint8_t byte, std::vector<uint16_t>& keys);
  // The terminal went quiet: a pending Esc is the Esc key.
  void Flush(std::vector<uint16_t>& keys);

  // The keystroke of one ASCII character, 0 when it has none.
  static uint16_t KeystrokeOf(uint8_t c);

 private:
  void FinishSequence(std::vector<uint16_t>& keys);

  enum class State { kPlain, kEscape, kSequence } state_ = State::kPlain;
  std::string sequence_;  // after ESC [ or ESC O
  char introducer_ = 0;
};

}  // namespace vt
