#include "shell/si_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "shell/shell_texts.h"
#include "shell/unit_conversion.h"

namespace vt {
namespace {

struct Prefix {
  int exponent;
  const char* symbol;
};
constexpr Prefix kPrefixes[] = {{-9, "n"}, {-6, "\u00B5"}, {-3, "m"}, {0, ""},   {3, "k"},  {6, "M"},
                                {9, "G"},  {12, "T"},      {15, "P"}, {18, "E"}, {21, "Z"}, {24, "Y"}};

const Prefix* PrefixFor(int exponent) {
  for (const Prefix& p : kPrefixes)
    if (p.exponent == exponent) return &p;
  return nullptr;
}

// The letter a unit with a prefix of its own starts with ("KB/s" in most languages).
bool StartsWithPrefix(const std::string& unit, int exponent) {
  if (unit.size() < 2) return false;
  if (exponent == 3) return unit[0] == 'K' || unit[0] == 'k';
  const Prefix* p = PrefixFor(exponent);
  return p && *p->symbol && unit.compare(0, std::strlen(p->symbol), p->symbol) == 0;
}

// The plain unit texts that carry a prefix of their own.
int OwnExponent(uint16_t plain_unit) {
  switch (plain_unit) {
    case text::kKbPerSecond: return 3;
    case text::kMbPerSecond: return 6;
    case text::kMilliseconds: return -3;
    default: return 0;
  }
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

SiScale ChooseSiScale(double value, const std::string& unit, int unit_exponent) {
  const bool attached = unit_exponent != 0 && StartsWithPrefix(unit, unit_exponent);
  const std::string stem = attached ? unit.substr(unit_exponent == 3 ? 1 : std::strlen(PrefixFor(unit_exponent)->symbol)) : unit;
  // The value in the stem's own size (bytes per second, seconds) when the prefix is attached.
  const int base = attached ? unit_exponent : 0;
  const double magnitude = std::fabs(value);
  int exponent = base;  // of the prefix, over the stem; zero keeps the unit as it is
  if (magnitude > 0 && std::isfinite(magnitude)) {
    exponent = int(std::floor(std::log10(magnitude) + base));
    exponent = exponent >= 0 ? exponent / 3 * 3 : -((-exponent + 2) / 3 * 3);
  }
  const int lowest = attached ? kPrefixes[0].exponent : 0;
  const int highest = kPrefixes[std::size(kPrefixes) - 1].exponent;
  exponent = std::max(lowest, std::min(highest, exponent));
  SiScale s;
  s.exponent = exponent - base;
  const double shown = magnitude / std::pow(10.0, s.exponent);
  // Digits before the point (0 or fewer below 1: 0.05 has -1).
  const int digits = magnitude > 0 ? int(std::floor(std::log10(shown))) + 1 : 1;
  s.decimals = std::max(0, 3 - digits);
  // Rounding may carry to 1000: 1.00 of the next prefix then.
  if (exponent < highest && std::stod(Fixed(shown, s.decimals)) >= 1000) {
    exponent += 3;
    s.exponent += 3;
    s.decimals = 2;
  }
  if (exponent == base) s.unit = unit;
  else if (attached) s.unit = PrefixFor(exponent)->symbol + stem;
  else s.unit = std::string(PrefixFor(exponent)->symbol) + (unit.empty() ? "" : " " + unit);
  return s;
}

std::string SiNumber(double value, const SiScale& scale) {
  if (value == 0) return "0";
  return Fixed(value / std::pow(10.0, scale.exponent), scale.decimals);
}

std::optional<SiScale> ItemSiScale(double plain_value, const std::string& plain_unit, uint32_t unit_string,
                                   const std::string& item_id) {
  const UnitRule* rule = FindUnitRule(unit_string, item_id);
  if (rule && rule->hex) return std::nullopt;
  return ChooseSiScale(plain_value, plain_unit, rule ? OwnExponent(rule->plain_unit) : 0);
}

}  // namespace vt
