#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lang/lngc/language_source.h"

namespace vt::lngc {

// The language file of a source: header (signature, checksum, sizes, country record
// and flags), module table, offset table and pool. nullopt with *error when the
// source exceeds what the loader reads (65535 strings, a module pool of 64 KiB, a
// module whose offsets start at or beyond file position 65536).
std::optional<std::vector<uint8_t>> BuildLanguageFile(const LanguageSource& src, std::string* error);

}  // namespace vt::lngc
