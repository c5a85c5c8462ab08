#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vt {

// How the tables show a plain value: divided by a power of 1000 and written with an SI
// prefix on its unit, three significant digits ("1.56 GB/s", "17.7 G characters per
// second", "2.96 ms"). A unit that carries a prefix of its own ("KB/s", "ms") takes the
// new prefix in its place; any other unit gets the prefix as a word before it, and only
// for values of 1000 and more.
struct SiScale {
  int exponent = 0;  // the numbers are divided by 10^exponent (a multiple of 3)
  int decimals = 0;  // three significant digits for the value the scale was chosen for
  std::string unit;  // the unit with its prefix
};

// The scale for `value` in `unit`, whose own prefix is 10^unit_exponent (3 for "KB/s",
// -3 for "ms", 0 for a unit without one). The prefix is written onto the unit only
// when the unit starts with its own prefix letter; else it goes before it as a word.
SiScale ChooseSiScale(double value, const std::string& unit, int unit_exponent);

// `value` on `scale` ("1.56"); other values of the same row (a minimum, a maximum) are
// written on the scale of the first, with its decimals.
std::string SiNumber(double value, const SiScale& scale);

// The scale for a result item's plain value (shell/unit_conversion.h): its rule's plain
// unit says the unit's own prefix. Nullopt for an address (shown in hex as it is).
std::optional<SiScale> ItemSiScale(double plain_value, const std::string& plain_unit, uint32_t unit_string,
                                   const std::string& item_id);

}  // namespace vt
