#include "lang/lngc/cp437.h"

#include <cstdint>

#include "platform/screen/code_page_437.h"

namespace vt::lngc {
namespace {

// Decodes one UTF-8 character at text[*i]; 0xFFFFFFFF when malformed.
char32_t DecodeUtf8(std::string_view text, size_t* i) {
  const auto lead = uint8_t(text[*i]);
  int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || *i + size_t(extra) >= text.size()) return 0xFFFFFFFF;
  char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto next = uint8_t(text[*i + k]);
    if ((next & 0xC0) != 0x80) return 0xFFFFFFFF;
    c = (c << 6) | (next & 0x3F);
  }
  *i += size_t(extra) + 1;
  return c;
}

}  // namespace

std::optional<std::string> Utf8ToCp437(std::string_view utf8, std::string* bad) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const size_t start = i;
    const char32_t c = DecodeUtf8(utf8, &i);
    if (c < 0x80) {
      out += char(c);
      continue;
    }
    bool found = false;
    for (int b = 0; b < 128 && !found; ++b) {
      if (kCp437UpperHalf[b] != c) continue;
      out += char(0x80 + b);
      found = true;
    }
    if (!found) {
      *bad = c == 0xFFFFFFFF ? "malformed UTF-8" : std::string(utf8.substr(start, i - start));
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace vt::lngc
