#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>

#include "platform/memory/far_ptr.h"

namespace vt::rt {

// One argument of a formatted print, tagged with its kind.
struct FormatArg {
  enum class Kind : uint8_t { kInteger, kString, kPointer, kDouble };
  Kind kind;
  int64_t integer = 0;
  const char* string = nullptr;
  FarPtr pointer{};
  double real = 0;

  template <class T>
    requires std::is_integral_v<T>
  FormatArg(T v) : kind(Kind::kInteger), integer(int64_t(v)) {}
  FormatArg(const char* s) : kind(Kind::kString), string(s) {}
  FormatArg(char* s) : kind(Kind::kString), string(s) {}
  FormatArg(FarPtr p) : kind(Kind::kPointer), pointer(p) {}
  FormatArg(double d) : kind(Kind::kDouble), real(d) {}
};

// The run time's formatted printing with the conventions of a 16-bit C library:
// %d %i %u %x %X %o %c take a 16-bit int, with 'l' a 32-bit long, with 'll' a 64-bit
// integer (a figure too large for 32 bits); %s a text; %p a far
// pointer, printed "SSSS:OOOO" in upper-case hex; %f %e %g a double; flags - + 0 blank #,
// width and precision as digits. The format is checked against the arguments: every
// conversion must meet an argument of its kind, in order, and all arguments must be
// used. %n, '*' and unknown conversions never pass. Returns the length written (always
// NUL-terminated, cut at capacity - 1), or -1 with `dst` untouched when the format does
// not fit the arguments.
int FormatChecked(char* dst, size_t capacity, const char* fmt, std::span<const FormatArg> args);

template <class... A>
int Format(char* dst, size_t capacity, const char* fmt, A... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
  return FormatChecked(dst, capacity, fmt, std::span<const FormatArg>(list, sizeof...(A)));
}

// Formats an untrusted format (a language string): when it does not fit the
// arguments, the format itself is copied as plain text.
template <class... A>
int FormatOrPlain(char* dst, size_t capacity, const char* fmt, A... args) {
  const int n = Format(dst, capacity, fmt, args...);
  if (n >= 0) return n;
  return Format(dst, capacity, "%s", fmt);
}

// Output of a "%s" or "%c" scan: a buffer and its capacity (NUL included).
struct ScanText {
  char* dst;
  size_t capacity;
};

// One output of a formatted scan.
struct ScanArg {
  enum class Kind : uint8_t { kI16, kU16, kI32, kU32, kU64, kText, kPointer };
  Kind kind;
  void* target;
  size_t capacity = 0;

  ScanArg(int16_t* p) : kind(Kind::kI16), target(p) {}
  ScanArg(uint16_t* p) : kind(Kind::kU16), target(p) {}
  ScanArg(int32_t* p) : kind(Kind::kI32), target(p) {}
  ScanArg(uint32_t* p) : kind(Kind::kU32), target(p) {}
  ScanArg(uint64_t* p) : kind(Kind::kU64), target(p) {}
  ScanArg(FarPtr* p) : kind(Kind::kPointer), target(p) {}
  ScanArg(ScanText t) : kind(Kind::kText), target(t.dst), capacity(t.capacity) {}
};

// The run time's formatted scanning: %d %u %x (base 16) %ld %lu %lx, %s (bounded by
// the target's capacity, and by a width if given), %c, %p ("SSSS:OOOO"), blanks match
// any run of white space. An unsigned 32-bit number too large reads as FFFFFFFFh; a
// 64-bit target (%llu) takes every number up to 2^64 - 1 whole.
// Returns the number of outputs assigned, or -1 if the text ended before the first.
int ScanChecked(const char* text, const char* fmt, std::span<const ScanArg> args);

template <class... A>
int Scan(const char* text, const char* fmt, A... args) {
  const ScanArg list[] = {ScanArg(args)..., ScanArg(static_cast<int16_t*>(nullptr))};
  return ScanChecked(text, fmt, std::span<const ScanArg>(list, sizeof...(A)));
}

}  // namespace vt::rt
