#include "lang/lngc/source_writer.h"

#include <cstdio>
#include <cstring>

#include "platform/screen/code_page_437.h"

namespace vt::lngc {
namespace {

std::string Quote(const std::string& bytes) {
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = uint8_t(bytes[i]);
    switch (c) {
      case '\n':
        out += "\\n";
        // A text goes on in a continued line after each line feed.
        if (i + 1 < bytes.size()) out += "\"\n  \"";
        continue;
      case '\r': out += "\\r"; continue;
      case '\f': out += "\\f"; continue;
      case '\t': out += "\\t"; continue;
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      out += esc;
    } else {
      out += Cp437CharToUtf8(c);
    }
  }
  return out + "\"";
}

std::string Field(const LanguageSource& src, const CountryField& f) {
  const CountryInfo& c = src.country;
  switch (f.kind) {
    case FieldKind::kNumber16: return std::to_string(c.DateFormat);
    case FieldKind::kNumber8:
      return std::to_string(f.index == 6 ? c.CurrencyFormat : f.index == 7 ? c.CurrencyDigits : c.TimeFormat);
    case FieldKind::kText4: return Quote(std::string(c.Currency, strnlen(c.Currency, 4)));
    case FieldKind::kChar: {
      const char* sep = f.index == 2 ? c.Thousands : f.index == 3 ? c.Decimal : f.index == 4 ? c.DateSep
                      : f.index == 5 ? c.TimeSep : c.ListSep;
      return Quote(std::string(1, sep[0]));
    }
    case FieldKind::kCaseMap: return "none";
  }
  return "";
}

}  // namespace

std::string WriteSource(const LanguageSource& src) {
  std::string out = "country " + std::to_string(src.country_code) + "\n";
  for (const auto& f : kCountryFieldNames)
    if (src.flags[f.index]) out += std::string("set ") + f.name + " " + Field(src, f) + "\n";
  for (size_t m = 0; m < src.modules.size(); ++m) {
    if (src.modules[m].empty()) continue;
    out += "\nmodule " + std::to_string(m) + "\n";
    for (size_t k = 0; k < src.modules[m].size(); ++k)
      out += std::to_string(k) + " " + Quote(src.modules[m][k]) + "\n";
  }
  return out;
}

}  // namespace vt::lngc
