/*
 * Runs a thread that polls the terminal, decodes its bytes and presses the resulting keys on a
 * machine's keyboard. Start saves the terminal's mode, switches it and launches the thread; Stop
 * ends the thread and puts the mode back. The poll timeout serves both to notice the stop flag and
 * to settle a lone Esc.
 */
#include "platform/screen/terminal_keyboard.h"

#include <poll.h>
#include <termios.h>

#include <vector>

#include "platform/devices/keyboard.h"
#include "platform/host_thread.h"
#include "platform/screen/terminal_key_decoder.h"
#include "platform/screen/terminal_restore.h"

namespace vt {
namespace {

// How long the terminal stays quiet before an Esc byte counts as the Esc key.
constexpr int kEscapeWaitMs = 40;

termios g_saved;

}  // namespace

bool TerminalKeyboard::Start(Keyboard& keyboard, int fd) {
  if (thread_.joinable()) return true;
  if (!isatty(fd) || tcgetattr(fd, &g_saved) != 0) return false;
  termios raw = g_saved;
  // With ICRNL off, Enter arrives as 0Dh instead of 0Ah.
  raw.c_iflag &= tcflag_t(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP));
  // ISIG is left alone, so Ctrl-C still raises its signal.
  raw.c_lflag &= tcflag_t(~(ICANON | ECHO | ECHONL | IEXTEN));
  // read returns at once with what is there; poll does the waiting.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // Registered before the switch, so a signal arriving in between can already restore the mode.
  terminal_restore::SaveInputMode(fd, g_saved, raw);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    terminal_restore::ClearInputMode();
    return false;
  }
  fd_ = fd;
  stop_ = false;
  // The thread holds the keyboard by reference, so the keyboard must outlive it until Stop.
  thread_ = std::thread([this, &keyboard] {
    LeaveDescriptorTable({fd_});
    Run(keyboard);
  });
  return true;
}

void TerminalKeyboard::Stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  // Skipped when a signal has already restored the terminal.
  if (!terminal_restore::Restored()) tcsetattr(fd_, TCSANOW, &g_saved);
  terminal_restore::ClearInputMode();
}

void TerminalKeyboard::Run(Keyboard& keyboard) {
  TerminalKeyDecoder decoder;
  std::vector<uint16_t> keys;
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = poll(&p, 1, kEscapeWaitMs);
    // An interrupted poll goes back to check the stop flag.
    if (ready < 0) continue;
    if (ready == 0) {
      decoder.Flush(keys);
    } else {
      uint8_t bytes[64];
      const ssize_t n = read(fd_, bytes, sizeof bytes);
      if (n <= 0) {
        if (p.revents & (POLLHUP | POLLERR)) return;
        continue;
      }
      for (ssize_t i = 0; i < n; ++i) decoder.Feed(bytes[i], keys);
    }
    for (uint16_t key : keys) keyboard.Press(key);
    keys.clear();
  }
}

}  // namespace vt
