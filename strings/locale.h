#pragma once
// Upper-casing and decimal separators of the loaded language, from the country record
// of the shell-wide string object (ilsVantorP; see docs/strings.md for what it holds).
#include <cstddef>
#include <cstdint>

namespace vt {

// Upper case of a character: characters 80h..FFh through the country's case-map
// routine when there is one, ASCII letters by themselves. The result is a signed
// 8-bit value widened (characters 128..255 come back negative; -1 stays -1).
int16_t toupper(int16_t c);

// Prints `fmt`, which holds one "%s" where the decimal separator goes, into `dest`
// with the language's separator. FormatDecSepDigits adds one 16-bit number after it.
// A format that does not take exactly those arguments is copied as plain text.
// Results: the length written (cut to capacity - 1).
int FormatDecSep(char* dest, size_t capacity, const char* fmt);
int FormatDecSepDigits(char* dest, size_t capacity, const char* fmt, int16_t n);

}  // namespace vt
