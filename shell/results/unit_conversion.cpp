#include "shell/results/unit_conversion.h"

#include <algorithm>
#include <cstdio>

namespace vt {
namespace {

constexpr uint32_t Id(uint32_t module, uint32_t number) { return module << 16 | number; }

// Scales from the modules' result formulas: hundredths of KB/s (STREAM), one hundred
// times a rate (ALUSET), hundredths of a millisecond (SEEKER), pixels per hundredth of
// a second for the fills and ten times that for the copies (PIXELS), characters per
// tenth of a second (GLYPHS), KB/s and linear addresses (MEMTIM).
constexpr UnitRule kRules[] = {
    {Id(8, 2), nullptr, nullptr, 1, 100, text::kKbPerSecond, false},
    {Id(5, 3), nullptr, nullptr, 1, 100, text::kPerSecond, false},
    {Id(7, 3), nullptr, nullptr, 1, 100, text::kMilliseconds, false},
    {Id(7, 4), nullptr, nullptr, 1, 100, text::kMilliseconds, false},
    {Id(9, 3), "KORVA PIXELS001", "KORVA PIXELS003", 100, 1, text::kPixelsPerSecond, false},
    {Id(9, 3), nullptr, nullptr, 10, 1, text::kPixelsPerSecond, false},
    {Id(10, 3), nullptr, nullptr, 10, 1, text::kCharactersPerSecond, false},
    {Id(11, 4), nullptr, nullptr, 1, 1, text::kKbPerSecond, false},
    {Id(11, 5), nullptr, nullptr, 1, 1, 0, true},
};

int Decimals(uint32_t divisor) {
  int d = 0;
  for (; divisor > 1; divisor /= 10) ++d;
  return d;
}

std::string Decimal(unsigned __int128 v) {
  std::string digits;
  do {
    digits.insert(digits.begin(), char('0' + int(v % 10)));
    v /= 10;
  } while (v);
  return digits;
}

// Exact in integers: raw × multiplier fits 128 bits, the divisor is a power of ten.
std::string Scaled(uint64_t value, uint32_t multiplier, uint32_t divisor) {
  const unsigned __int128 v = (unsigned __int128)value * multiplier;
  if (divisor <= 1) return Decimal(v);
  std::string frac = Decimal(v % divisor);
  frac.insert(0, size_t(Decimals(divisor)) - std::min(frac.size(), size_t(Decimals(divisor))), '0');
  return Decimal(v / divisor) + "." + frac;
}

}  // namespace

const UnitRule* FindUnitRule(uint32_t unit_string, const std::string& item_id) {
  for (const UnitRule& r : kRules) {
    if (r.unit_string != unit_string) continue;
    if (r.first_item && (item_id < r.first_item || item_id > r.last_item)) continue;
    return &r;
  }
  return nullptr;
}

ReadableValue MakeReadable(uint64_t value, uint32_t unit_string, const std::string& item_id, uint16_t divisor,
                           const std::string& module_unit, const ShellTexts& texts) {
  ReadableValue out;
  const UnitRule* rule = FindUnitRule(unit_string, item_id);
  if (rule && rule->hex) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", (unsigned long long)value);
    return {text, module_unit, double(value)};
  }
  const uint32_t multiplier = rule ? rule->multiplier : 1;
  const uint32_t div = rule ? rule->divisor : (divisor > 1 ? divisor : 1);
  out.value = Scaled(value, multiplier, div);
  out.unit = rule && rule->plain_unit ? texts.Get(rule->plain_unit) : module_unit;
  out.number = double(value) * multiplier / div;
  return out;
}

uint64_t RoundedRaw(double mean) {
  if (!(mean > 0)) return 0;
  if (mean >= 18446744073709551615.0) return ~0ull;
  return uint64_t(mean + 0.5);
}

std::string StringIdText(uint32_t string_id) {
  return std::to_string(string_id >> 16) + ":" + std::to_string(string_id & 0xFFFF);
}

uint32_t ParseStringId(const std::string& text) {
  unsigned module = 0, number = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%u:%u%c", &module, &number, &rest) != 2 || module > 0xFFFF || number > 0xFFFF)
    return 0;
  return Id(module, number);
}

}  // namespace vt
