#include "shell/printable_text.h"

#include <cstdint>

namespace vt {
namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0.
size_t SequenceLength(std::string_view text, size_t at) {
  const uint8_t lead = uint8_t(text[at]);
  if (lead < 0x80) return 1;
  const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((uint8_t(text[at + i]) & 0xC0) != 0x80) return 0;
  const uint8_t second = uint8_t(text[at + 1]);
  // Overlong forms, surrogates and code points beyond U+10FFFF.
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

std::string Hex(uint8_t byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return std::string("\\x") + kDigits[byte >> 4] + kDigits[byte & 15];
}

std::string EscapedControl(uint8_t c) {
  switch (c) {
    case 0x1B: return "\\e";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\a': return "\\a";
    case '\b': return "\\b";
    default: return Hex(c);
  }
}

}  // namespace

std::string PrintableText(std::string_view text, bool keep_newlines) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const uint8_t c = uint8_t(text[at]);
    const size_t length = SequenceLength(text, at);
    if (length == 0) {
      out += Hex(c);
      ++at;
    } else if (length == 1 && (c < 0x20 || c == 0x7F)) {
      out += c == '\n' && keep_newlines ? std::string("\n") : EscapedControl(c);
      ++at;
    } else if (length == 2 && c == 0xC2 && uint8_t(text[at + 1]) < 0xA0) {
      out += "\\u00" + Hex(uint8_t(text[at + 1])).substr(2);  // C1: U+0080..U+009F
      at += 2;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

bool NeedsEscaping(std::string_view text) { return PrintableText(text) != text; }

size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += (uint8_t(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace vt
