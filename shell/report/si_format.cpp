#include "shell/report/si_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "shell/results/unit_conversion.h"

namespace vt {
namespace {

constexpr int kPrefixExponents[] = {-9, -6, -3, 3, 6, 9, 12, 15, 18, 21, 24};

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace

UnitSymbols UnitSymbols::Of(const ShellTexts& texts) {
  UnitSymbols s;
  s.bytes_per_second = texts.Get(text::kBytesPerSecondStem);
  s.seconds = texts.Get(text::kSecondsStem);
  std::istringstream words(texts.Get(text::kSiPrefixes));
  std::vector<Prefix> prefixes;
  for (std::string symbol; words >> symbol;)
    if (prefixes.size() < std::size(kPrefixExponents))
      prefixes.push_back({kPrefixExponents[prefixes.size()], symbol});
    else
      return s;
  if (prefixes.size() == std::size(kPrefixExponents)) s.prefixes = prefixes;
  return s;
}

const std::string* UnitSymbols::PrefixOf(int exponent) const {
  for (const Prefix& p : prefixes)
    if (p.exponent == exponent) return &p.symbol;
  return nullptr;
}

SiScale ChooseSiScale(double value, const std::string& stem, bool attached, const UnitSymbols& symbols) {
  const double magnitude = std::fabs(value);
  int exponent = 0;
  if (magnitude > 0 && std::isfinite(magnitude)) {
    exponent = int(std::floor(std::log10(magnitude)));
    exponent = exponent >= 0 ? exponent / 3 * 3 : -((-exponent + 2) / 3 * 3);
  }
  const int lowest = attached ? kPrefixExponents[0] : 0;
  const int highest = kPrefixExponents[std::size(kPrefixExponents) - 1];
  exponent = std::clamp(exponent, lowest, highest);
  SiScale s;
  const double shown = magnitude / std::pow(10.0, exponent);
  // Digits before the point (0 or fewer below 1: 0.05 has -1).
  const int digits = magnitude > 0 ? int(std::floor(std::log10(shown))) + 1 : 1;
  s.decimals = std::max(0, 3 - digits);
  // Rounding may carry to 1000: 1.00 of the next prefix then.
  if (exponent < highest && std::stod(Fixed(shown, s.decimals)) >= 1000) {
    exponent += 3;
    s.decimals = 2;
  }
  s.exponent = exponent;
  const std::string* prefix = exponent ? symbols.PrefixOf(exponent) : nullptr;
  if (!prefix && exponent != 0) {
    // A language without this prefix: the plain number.
    s.exponent = 0;
    s.decimals = std::max(0, 3 - (int(std::floor(std::log10(magnitude))) + 1));
  }
  if (!prefix) s.unit = stem;
  else if (attached) s.unit = *prefix + stem;
  else s.unit = *prefix + (stem.empty() ? "" : " " + stem);
  return s;
}

std::string SiNumber(double value, const SiScale& scale) {
  if (value == 0) return "0";
  return Fixed(value * scale.factor / std::pow(10.0, scale.exponent), scale.decimals);
}

std::optional<SiScale> ItemSiScale(double plain_value, const std::string& plain_unit, uint32_t unit_string,
                                   const std::string& item_id, const UnitSymbols& symbols) {
  const UnitRule* rule = FindUnitRule(unit_string, item_id);
  if (rule && rule->hex) return std::nullopt;
  // KB/s count 1024 bytes, as every figure of the suite does.
  const uint16_t plain = rule ? rule->plain_unit : 0;
  const double factor = plain == text::kKbPerSecond ? 1024 : plain == text::kMilliseconds ? 1e-3 : 1;
  const std::string& stem = plain == text::kKbPerSecond   ? symbols.bytes_per_second
                            : plain == text::kMilliseconds ? symbols.seconds
                                                           : plain_unit;
  SiScale s = ChooseSiScale(plain_value * factor, stem, factor != 1, symbols);
  s.factor = factor;
  return s;
}

}  // namespace vt
