#include "shell/terminal/printable_text.h"

#include <cstdint>
#include <cstdio>

#include "shell/report/text_columns.h"

namespace vt {
namespace {

std::string Hex(const char* format, uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, format, unsigned(v));
  return text;
}

// The length of the UTF-8 sequence at `at` and its code point; 0 when it is none.
size_t Sequence(std::string_view s, size_t at, uint32_t* code) {
  const uint8_t lead = uint8_t(s[at]);
  size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || at + length > s.size()) return 0;
  uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const uint8_t next = uint8_t(s[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = c << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates and code points past Unicode are no UTF-8.
  static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  *code = c;
  return length;
}

bool Control(uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string PrintableText(std::string_view text, size_t chars, bool keep_newlines) {
  std::string out;
  size_t shown = 0;  // characters in `out`; one past the cap tells that the text was cut
  for (size_t at = 0; at < text.size() && (chars == 0 || shown <= chars);) {
    uint32_t code = 0;
    const size_t length = Sequence(text, at, &code);
    const std::string piece = length == 0                    ? Hex("\\x%02X", uint8_t(text[at]))
                              : !Control(code)               ? std::string(text.substr(at, length))
                              : code == '\n'                 ? std::string(keep_newlines ? "\n" : "\\n")
                              : code == '\t'                 ? std::string("\\t")
                              : code == '\r'                 ? std::string("\\r")
                              : Hex(code < 0x100 ? "\\x%02X" : "\\u%04X", code);
    out += piece;
    shown += TextWidth(piece);
    at += length == 0 ? 1 : length;
  }
  if (chars == 0 || shown <= chars) return out;
  return Cut(out, chars - 1) + "\u2026";
}

bool NeedsEscaping(std::string_view text) { return PrintableText(text) != text; }

size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  for (char c : text) n += (uint8_t(c) & 0xC0) != 0x80;
  return n;
}

void MakePrintable(nlohmann::json& doc, size_t chars) {
  if (doc.is_string()) {
    doc = PrintableText(doc.get_ref<const std::string&>(), chars);
  } else if (doc.is_structured()) {
    for (auto& v : doc) MakePrintable(v, chars);
  }
}

}  // namespace vt
