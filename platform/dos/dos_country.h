#pragma once
#include <cstdint>
#include <optional>

#include "platform/dos/country_info.h"

namespace vt {

class Machine;

// DOS function 38h: get the country information record (DS:DX = 34-byte buffer, BX =
// country code back) or set the current country (DX = FFFFh). AL = 0 means the
// current country, AL = 1..FEh that code, AL = FFh the code in BX. An unknown country
// fails with error 2. The current country is machine-wide (a word in DOS's data area);
// until a program sets one it is the machine profile's, or 1 when the profile names a
// country DOS does not know.
void InstallDosCountry(Machine& machine);

// Far address of the built-in case-map routine for code page 437, which every
// country's record names: AL = character 80h..FFh in, its upper case out.
constexpr FarProc kCaseMap437{0xD000, 0xF000};

// Linear address of the current-country word in DOS's data area (0: the profile's).
constexpr uint32_t kCurrentCountryWord = 0x0FF0;

// The record DOS keeps for a country (case map filled in), if it knows the country.
std::optional<CountryInfo> DosCountryRecord(uint16_t country_code);

}  // namespace vt
