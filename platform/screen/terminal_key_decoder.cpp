/*
 * Decodes a terminal's byte stream with a three-state machine. Feed turns plain bytes into
 * keystrokes through KeystrokeOf, holds an Esc back until the next byte shows whether a sequence
 * begins, and collects sequence bytes until a final one arrives. FinishSequence then looks the
 * collected text up in a table. Flush settles whatever is pending when no more bytes come. State
 * carries over between calls, so a sequence may arrive in pieces.
 */
#include "platform/screen/terminal_key_decoder.h"

#include <cstring>

namespace vt {
namespace {

constexpr uint16_t kEsc = 0x011B;

// Scan codes of the ASCII characters 20h..7Eh (unshifted and shifted share a key).
constexpr uint8_t kScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  //  !"#$%&'()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 0-9 :;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // @A-O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // P-Z [\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // `a-o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // p-z {|}~
};

struct Sequence {
  char introducer;
  const char* body;
  uint16_t key;
};
// Cursor keys, Home and End appear under both introducers, because terminals send either form
// depending on their mode. The low byte is 0, as these keys have no character.
constexpr Sequence kSequences[] = {
    {'[', "A", 0x4800}, {'[', "B", 0x5000}, {'[', "C", 0x4D00}, {'[', "D", 0x4B00},
    {'[', "H", 0x4700}, {'[', "F", 0x4F00}, {'O', "A", 0x4800}, {'O', "B", 0x5000},
    {'O', "C", 0x4D00}, {'O', "D", 0x4B00}, {'O', "H", 0x4700}, {'O', "F", 0x4F00},
    {'[', "1~", 0x4700}, {'[', "2~", 0x5200}, {'[', "3~", 0x5300}, {'[', "4~", 0x4F00},
    {'[', "5~", 0x4900}, {'[', "6~", 0x5100}, {'O', "P", 0x3B00}, {'O', "Q", 0x3C00},
    {'O', "R", 0x3D00}, {'O', "S", 0x3E00}, {'[', "15~", 0x3F00}, {'[', "17~", 0x4000},
    {'[', "18~", 0x4100}, {'[', "19~", 0x4200}, {'[', "20~", 0x4300}, {'[', "21~", 0x4400},
};

}  // namespace

uint16_t TerminalKeyDecoder::KeystrokeOf(uint8_t c) {
  // These codes come before the Ctrl range below, which contains 08h, 09h, 0Ah and 0Dh and would
  // give them the scan codes of letters.
  switch (c) {
    case 0x0D: return 0x1C0D;
    case 0x0A: return 0x1C0A;
    case 0x09: return 0x0F09;
    case 0x08:
    case 0x7F: return 0x0E08;
    case 0x1B: return kEsc;
    default: break;
  }
  // Ctrl-A (01h) looks up 'a' at index 65, scan code 1Eh, and yields 1E01h.
  if (c >= 0x01 && c <= 0x1A) return uint16_t(kScan['a' + c - 1 - 0x20] << 8 | c);  // Ctrl-A..Ctrl-Z
  if (c >= 0x20 && c <= 0x7E) return uint16_t(kScan[c - 0x20] << 8 | c);
  return 0;
}

void TerminalKeyDecoder::Feed(uint8_t byte, std::vector<uint16_t>& keys) {
  switch (state_) {
    case State::kPlain:
      if (byte == 0x1B) {
        state_ = State::kEscape;
      } else if (const uint16_t key = KeystrokeOf(byte)) {
        keys.push_back(key);
      }
      return;
    case State::kEscape:
      if (byte == '[' || byte == 'O') {
        state_ = State::kSequence;
        introducer_ = char(byte);
        sequence_.clear();
        return;
      }
      // The Esc was a key of its own. The byte is decoded afresh in the plain state, so the
      // recursion goes one level deep, and a second Esc byte starts a new wait.
      keys.push_back(kEsc);
      state_ = State::kPlain;
      Feed(byte, keys);
      return;
    case State::kSequence:
      sequence_ += char(byte);
      // Parameters and intermediates go on; any other byte ends the sequence.
      if ((byte >= 0x30 && byte <= 0x3F) || (byte >= 0x20 && byte <= 0x2F)) {
        // Bounds the buffer: the 17th such byte abandons the sequence, and what follows is read as
        // plain input.
        if (sequence_.size() > 16) state_ = State::kPlain;
        return;
      }
      FinishSequence(keys);
      return;
  }
}

void TerminalKeyDecoder::FinishSequence(std::vector<uint16_t>& keys) {
  state_ = State::kPlain;
  // The whole body must match, final byte included; "1;5A" is not in the table and yields no key.
  for (const Sequence& s : kSequences)
    if (s.introducer == introducer_ && sequence_ == s.body) {
      keys.push_back(s.key);
      return;
    }
}

void TerminalKeyDecoder::Flush(std::vector<uint16_t>& keys) {
  if (state_ == State::kEscape) keys.push_back(kEsc);
  // An unfinished sequence (ESC [ with nothing after it) is Esc and '['.
  if (state_ == State::kSequence && sequence_.empty()) {
    keys.push_back(kEsc);
    keys.push_back(KeystrokeOf(uint8_t(introducer_)));
  }
  // A sequence cut off after some parameters, such as ESC [ 1, is dropped here without a key.
  state_ = State::kPlain;
}

}  // namespace vt
