#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/memory/far_ptr.h"

namespace vt {

// The country information record of DOS function 38h (34 bytes, DOS 3 layout).
struct CountryInfo {
  uint16_t DateFormat;       // 0 month-day-year, 1 day-month-year, 2 year-month-day
  char Currency[5];          // NUL-terminated
  char Thousands[2];         // separators: one character and a NUL
  char Decimal[2];
  char DateSep[2];
  char TimeSep[2];
  uint8_t CurrencyFormat;    // bit 0: symbol follows the value, bit 1: blank between
  uint8_t CurrencyDigits;
  uint8_t TimeFormat;        // bit 0: 24-hour clock
  FarProc CaseMap;           // far routine: AL = character 80h..FFh in, its upper case out
  char ListSep[2];
  uint8_t Reserved[10];
};
static_assert(sizeof(CountryInfo) == 34);
static_assert(offsetof(CountryInfo, CaseMap) == 18 && offsetof(CountryInfo, ListSep) == 22);

// The record's fields in order, one flag byte each in a language file's header.
constexpr int kCountryFields = 12;

}  // namespace vt
