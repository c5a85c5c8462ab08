#pragma once
#include <cstdint>
#include <string>

#include "shell/texts/shell_texts.h"

namespace vt {

// A raw result value in its plain unit: "248673" hundredths of KB/s as "2486.73" KB/s.
struct ReadableValue {
  std::string value;
  std::string unit;
  double number = 0;  // the plain value as a number (charts, result files)
};

// How the shell shows the values of one unit text of a module: raw × multiplier ÷
// divisor, with the divisor's decimals, in a unit of the shell's own texts.
struct UnitRule {
  uint32_t unit_string;   // the module's unit text, module << 16 | number
  const char* first_item; // the rule covers item ids first_item..last_item (null: all)
  const char* last_item;
  uint32_t multiplier;
  uint32_t divisor;       // 1, 10 or 100
  uint16_t plain_unit;    // module-0 text of the plain unit; 0 keeps the module's
  bool hex;               // an address: base 16, no unit change
};

// The rule for an item, or null when the unit has none (the catalog's divisor applies).
const UnitRule* FindUnitRule(uint32_t unit_string, const std::string& item_id);

// The value of an item as the results table shows it. `module_unit` is the module's
// unit text, `divisor` the catalog's (used when no rule covers the unit).
ReadableValue MakeReadable(uint64_t value, uint32_t unit_string, const std::string& item_id, uint16_t divisor,
                           const std::string& module_unit, const ShellTexts& texts);

// A mean of raw values as a raw value, rounded (means of runs are doubles).
uint64_t RoundedRaw(double mean);

// "m:n" of a string id and back (result files); 0 when the text is not one.
std::string StringIdText(uint32_t string_id);
uint32_t ParseStringId(const std::string& text);

}  // namespace vt
