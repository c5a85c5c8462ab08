#pragma once
#include <unistd.h>

#include <atomic>
#include <thread>

namespace vt {

class Keyboard;

// Feeds a machine's keyboard from the terminal: puts the terminal into raw mode (no
// echo, no line editing; Ctrl-C still interrupts), reads it on a thread of its own and
// presses the keystrokes TerminalKeyDecoder finds. Stop (or the destructor) puts the
// terminal's mode back; so do Ctrl-C, a kill and a crash (terminal_restore).
class TerminalKeyboard {
 public:
  TerminalKeyboard() = default;
  ~TerminalKeyboard() { Stop(); }
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  // False when fd is not a terminal (nothing is started).
  bool Start(Keyboard& keyboard, int fd = STDIN_FILENO);
  void Stop();

 private:
  void Run(Keyboard& keyboard);

  std::thread thread_;
  std::atomic<bool> stop_{false};
  int fd_ = -1;
};

}  // namespace vt
