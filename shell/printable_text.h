#pragma once
#include <string>
#include <string_view>

namespace vt {

// Text from outside (result files, profiles, language files, the command line) as the
// terminal is to show it: control characters (C0, DEL, C1) escaped, \e \n \r \t \a \b
// by name and the others as \xNN, and every byte that is no part of UTF-8 as \xNN.
// With `keep_newlines` a message of several lines keeps its line ends.
std::string PrintableText(std::string_view text, bool keep_newlines = false);

// Whether PrintableText would change the text (it holds a control character or bytes
// that are no UTF-8).
bool NeedsEscaping(std::string_view text);

// The characters of UTF-8 text (its code points).
size_t Utf8Length(std::string_view text);

}  // namespace vt
