#pragma once
#include <optional>
#include <string>

#include "lang/lngc/language_source.h"

namespace vt::lngc {

// Parses a language source:
//   # comment                     (outside quotes, to the end of the line)
//   country 49                    DOS country code of the language
//   set decimal ","               a country field the file overrides (see kCountryFieldNames;
//                                 case_map takes only `none`)
//   module 8                      starts a module (numbers rise; skipped ones are empty)
//   3 "32 MB file"                string 8:3; numbers run from 0 without gaps
//     "more text"                 a quoted line alone continues the string before it
// Strings are UTF-8 with \n \r \f \t \\ \" and \xHH escapes; they become code page 437.
// On an error returns nullopt and sets *error to "line N: what".
std::optional<LanguageSource> ParseSource(const std::string& text, std::string* error);

}  // namespace vt::lngc
