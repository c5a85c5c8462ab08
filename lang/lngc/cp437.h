#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vt::lngc {

// UTF-8 text to code page 437 bytes; nullopt (with the offending character in *bad)
// when a character has no place in the code page or the UTF-8 is malformed.
std::optional<std::string> Utf8ToCp437(std::string_view utf8, std::string* bad);

}  // namespace vt::lngc
