#include "platform/profile/toml_key_depth.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace vt {
namespace {

// The position just past the string that starts at `at` (its opening quote): basic
// strings take backslash escapes, literal ones none; a triple quote opens a multi-line
// string. An unclosed string runs to the end of its line (or of the text, multi-line).
size_t SkipString(std::string_view text, size_t at) {
  const char quote = text[at];
  const bool multi_line = text.substr(at, 3) == std::string_view(quote == '"' ? "\"\"\"" : "'''");
  size_t i = at + (multi_line ? 3 : 1);
  while (i < text.size()) {
    const char c = text[i];
    if (quote == '"' && c == '\\') {
      i += 2;
      continue;
    }
    if (!multi_line && c == '\n') return i;
    if (c == quote && (!multi_line || text.substr(i, 3) == text.substr(at, 3))) return i + (multi_line ? 3 : 1);
    ++i;
  }
  return text.size();
}

bool InDottedRun(char c) {
  return std::isalnum(uint8_t(c)) || c == '_' || c == '-' || c == ' ' || c == '\t';
}

}  // namespace

size_t MostDottedKeyParts(std::string_view text) {
  size_t most = 1, dots = 0;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = SkipString(text, i);
      continue;
    }
    if (c == '.') {
      most = std::max(most, ++dots + 1);
    } else if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
      dots = 0;
      continue;
    } else if (!InDottedRun(c)) {
      dots = 0;
    }
    ++i;
  }
  return most;
}

}  // namespace vt
