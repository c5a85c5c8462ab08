#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lang/lngc/language_source.h"

namespace vt::lngc {

struct ReadLanguageFile {
  LanguageSource source;
  bool checksum_ok = false;
  uint32_t pool_bytes = 0;
};

// Reads a language file back, checking every table against the file's size; nullopt
// with *error for a file that is not one.
std::optional<ReadLanguageFile> ReadLanguageFileBytes(const std::vector<uint8_t>& file, std::string* error);

}  // namespace vt::lngc
