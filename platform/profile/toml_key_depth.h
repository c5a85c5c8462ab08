#pragma once
#include <cstddef>
#include <string_view>

namespace vt {

// The most parts of any dotted key in a TOML text (`a.b.c` has 3; a bare value such as
// 1.5 counts as 2), scanned without parsing: quoted parts and strings are skipped,
// comments end at the line's end. The parser nests a table per part, so the count
// bounds its depth before it runs.
size_t MostDottedKeyParts(std::string_view toml_text);

}  // namespace vt
