#pragma once
#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace vt {

// Text from a file made safe for a terminal: control characters (C0, DEL, C1) and the
// bidirectional overrides are written as escapes ("\n", "\x1B", "\u202E"), and a byte
// that is no UTF-8 as "\xNN"; everything else stays. With `chars`, at most that many
// characters of the result are kept, the last one "…" when it was cut (a huge text is
// never escaped whole).
std::string Printable(const std::string& text, size_t chars = 0);

// Every string value in `doc`, at any depth, made Printable to `chars`.
void MakePrintable(nlohmann::json& doc, size_t chars);

}  // namespace vt
