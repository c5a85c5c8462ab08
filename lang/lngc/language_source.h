#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/country_info.h"

namespace vt::lngc {

// One language: its country record with the fields it sets, and its strings by module
// and number (code page 437 bytes, no NULs).
struct LanguageSource {
  uint16_t country_code = 1;
  CountryInfo country{};
  uint8_t flags[kCountryFields] = {};
  std::vector<std::vector<std::string>> modules;
};

// The settable fields of the country record, by their names in a language source.
enum class FieldKind { kNumber16, kNumber8, kText4, kChar, kCaseMap };
struct CountryField {
  const char* name;
  int index;  // position among the record's fields (and flags)
  FieldKind kind;
};
inline constexpr CountryField kCountryFieldNames[] = {
    {"date_format", 0, FieldKind::kNumber16},    {"currency", 1, FieldKind::kText4},
    {"thousands", 2, FieldKind::kChar},          {"decimal", 3, FieldKind::kChar},
    {"date_sep", 4, FieldKind::kChar},           {"time_sep", 5, FieldKind::kChar},
    {"currency_format", 6, FieldKind::kNumber8}, {"currency_digits", 7, FieldKind::kNumber8},
    {"time_format", 8, FieldKind::kNumber8},     {"case_map", 9, FieldKind::kCaseMap},
    {"list_sep", 10, FieldKind::kChar},
};

}  // namespace vt::lngc
