#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vt {

// Text from outside (result files, profiles, language files, the command line) as the
// terminal is to show it: control characters (C0, DEL, C1) and the bidirectional
// overrides written as escapes ("\n", "\t", "\r", "\x1B", "\u202E"), a byte that is no
// part of UTF-8 as "\xNN"; everything else stays. With `chars`, at most that many
// characters of the result are kept, the last one "…" when it was cut (a huge text is
// never escaped whole). With `keep_newlines` a message of several lines keeps its line
// ends.
std::string PrintableText(std::string_view text, size_t chars = 0, bool keep_newlines = false);

// Whether PrintableText would change the text.
bool NeedsEscaping(std::string_view text);

// The characters of UTF-8 text (its code points).
size_t Utf8Length(std::string_view text);

// Every string value in `doc`, at any depth, made printable to `chars`.
void MakePrintable(nlohmann::json& doc, size_t chars);

}  // namespace vt
