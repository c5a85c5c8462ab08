// DOS country information 38h and the code page 437 case map.
#include "platform/dos/dos_country.h"

#include <cstring>

#include "platform/dos/dos_kernel.h"
#include "platform/machine.h"

namespace vt {
namespace {

constexpr uint16_t kInvalidCountry = 2;

// One row of the built-in table. Separators are single characters here; DosCountryRecord places
// each in the first byte of its field in the program's record.
struct KnownCountry {
  uint16_t code;
  uint16_t date_format;
  const char* currency;
  char thousands, decimal, date_sep, time_sep;
  uint8_t currency_format, currency_digits, time_format;
  char list_sep;
};

// The countries this DOS knows, with the values of its country table.
constexpr KnownCountry kCountries[] = {
    {1, 0, "$", ',', '.', '-', ':', 0, 2, 0, ','},       // United States
    {31, 1, "f", '.', ',', '-', ':', 2, 2, 1, ';'},      // Netherlands
    {33, 1, "F", ' ', ',', '/', ':', 3, 2, 1, ';'},      // France
    {39, 1, "Lit.", '.', ',', '/', '.', 2, 0, 1, ';'},   // Italy
    {41, 1, "Fr", '\'', '.', '.', ',', 2, 2, 1, ';'},    // Switzerland
    {44, 1, "\x9C", ',', '.', '/', ':', 0, 2, 1, ','},   // United Kingdom
    {45, 1, "kr", '.', ',', '-', '.', 2, 2, 1, ';'},     // Denmark
    {46, 2, "Kr", ' ', ',', '-', '.', 3, 2, 1, ';'},     // Sweden
    {49, 1, "DM", '.', ',', '.', ':', 3, 2, 1, ';'},     // Germany
    {61, 1, "$", ',', '.', '-', ':', 0, 2, 1, ','},      // Australia
    {358, 1, "mk", ' ', ',', '.', '.', 3, 2, 1, ';'},    // Finland
};

// Upper case of code page 437 characters 80h..FFh: letters with a capital of their own
// get it, the others their plain ASCII capital.
constexpr uint8_t kUpper437[128] = {
    0x80, 0x9A, 0x90, 0x41, 0x8E, 0x41, 0x8F, 0x80, 0x45, 0x45, 0x45, 0x49, 0x49, 0x49, 0x8E, 0x8F,
    0x90, 0x92, 0x92, 0x4F, 0x99, 0x4F, 0x55, 0x55, 0x59, 0x99, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F,
    0x41, 0x49, 0x4F, 0x55, 0xA5, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// Codes below 80h pass through unchanged, so the table covers only the upper half: AL = 81h reads
// entry 1 and becomes 9Ah.
void CaseMap437(Regs& r) {
  if (r.al() >= 0x80) r.set_al(kUpper437[r.al() - 0x80]);
}

// The result points into the constant table, so it stays valid and needs no freeing; nullptr means
// the code is not listed.
const KnownCountry* Find(uint16_t code) {
  for (const auto& c : kCountries)
    if (c.code == code) return &c;
  return nullptr;
}

// A stored word is returned unchecked, and Country looks it up afterwards. The fallback 1 is
// itself in the table.
uint16_t CurrentCountry(Machine& m) {
  const uint16_t set = m.memory().Read<uint16_t>(kCurrentCountryWord);
  if (set) return set;
  return Find(m.profile().country) ? m.profile().country : 1;
}

// The record is looked up before DX is examined, so an unknown code fails a set as well as a get,
// with neither the word nor the buffer touched.
void Country(Machine& m, Regs& r) {
  // AL holds only 8 bits, so a code such as 358 has to come in BX with AL = FFh. BX = 0 then also
  // means the current country.
  uint16_t code = r.al() == 0xFF ? r.bx : r.al();
  if (code == 0) code = CurrentCountry(m);
  const auto record = DosCountryRecord(code);
  if (!record) return DosKernel::Fail(r, kInvalidCountry);
  if (r.dx == 0xFFFF) {
    // The code is already resolved here: a set with AL = 0 while the profile's 49 applies stores
    // 49, not 0.
    m.memory().Write<uint16_t>(kCurrentCountryWord, code);
  } else {
    m.memory().at<CountryInfo>(FarPtr{r.dx, r.ds}) = *record;
    r.bx = code;
  }
  DosKernel::Succeed(r);
}

}  // namespace

std::optional<CountryInfo> DosCountryRecord(uint16_t country_code) {
  const KnownCountry* c = Find(country_code);
  if (!c) return std::nullopt;
  // Zeroing the record first keeps the currency text terminated, as the copy below leaves the last
  // byte alone, and clears whatever is not assigned.
  CountryInfo info{};
  info.DateFormat = c->date_format;
  std::strncpy(info.Currency, c->currency, sizeof info.Currency - 1);
  info.Thousands[0] = c->thousands;
  info.Decimal[0] = c->decimal;
  info.DateSep[0] = c->date_sep;
  info.TimeSep[0] = c->time_sep;
  info.CurrencyFormat = c->currency_format;
  info.CurrencyDigits = c->currency_digits;
  info.TimeFormat = c->time_format;
  info.CaseMap = kCaseMap437;
  info.ListSep[0] = c->list_sep;
  return info;
}

void InstallDosCountry(Machine& machine) {
  // Programs reach the routine through the far address in their record, so it must be registered
  // at that same address.
  machine.code().RegisterAt(kCaseMap437, CaseMap437);
  machine.dos().Register(0x38, Country);
}

}  // namespace vt
