#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/texts/shell_texts.h"

namespace vt {

// The symbols the tables write around a prefixed number: the SI prefixes and the stems
// of the units that take one directly (bytes per second, seconds). A default-made set
// holds the SI symbols; Of() takes them from the language's texts, so a translation
// controls every unit the tables show.
struct UnitSymbols {
  struct Prefix {
    int exponent;  // a multiple of 3, never 0
    std::string symbol;
  };
  std::vector<Prefix> prefixes{{-9, "n"}, {-6, "\u00B5"}, {-3, "m"}, {3, "k"},   {6, "M"},   {9, "G"},
                               {12, "T"}, {15, "P"},      {18, "E"}, {21, "Z"}, {24, "Y"}};
  std::string bytes_per_second = "B/s";
  std::string seconds = "s";

  // From the language; a prefix list without one symbol for each of the eleven
  // exponents keeps the SI symbols.
  static UnitSymbols Of(const ShellTexts& texts);
  const std::string* PrefixOf(int exponent) const;
};

// How the tables show a plain value: in the bytes or seconds it means, divided by a
// power of 1000 with an SI prefix on its unit, three significant digits ("545 MB/s" of
// 10^6 bytes, "2.96 ms", "17.7 G characters per second").
struct SiScale {
  double factor = 1;  // plain value × factor = the value in the stem's unit
  int exponent = 0;   // that value is divided by 10^exponent (a multiple of 3)
  int decimals = 0;   // three significant digits for the value the scale was chosen for
  std::string unit;   // the unit with its prefix
};

// The scale for `value` (in the stem's unit). An `attached` stem takes the prefix in
// front of it ("MB/s", "µs", down to nano); any other unit gets it as a word before it,
// and only for values of 1000 and more ("k per second").
SiScale ChooseSiScale(double value, const std::string& stem, bool attached, const UnitSymbols& symbols);

// A plain `value` on `scale` ("1.56"); other values of the same row (a minimum, a
// maximum) are written on the scale of the first, with its decimals.
std::string SiNumber(double value, const SiScale& scale);

// The scale for a result item's plain value (shell/results/unit_conversion.h): a rate in KB/s
// of 1024 bytes is shown in bytes per second, a time in ms in seconds, other units as
// they are. Nullopt for an address (shown in hex as it is).
std::optional<SiScale> ItemSiScale(double plain_value, const std::string& plain_unit, uint32_t unit_string,
                                   const std::string& item_id, const UnitSymbols& symbols = UnitSymbols{});

}  // namespace vt
