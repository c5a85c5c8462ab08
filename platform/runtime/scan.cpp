/*
 * Walks a format and a text side by side and stores converted values through typed outputs.
 * ScanChecked drives the walk, ReadNumber turns digits into a sign and a magnitude, and Store
 * narrows these to the target's type. The target's kind, not the size letters in the format,
 * decides how wide a number is. A mismatch ends the scan, and outputs assigned before it keep
 * their values.
 */
#include <cctype>
#include <cstring>

#include "platform/runtime/format.h"

namespace vt::rt {
namespace {

// The cast matters: a negative char passed to isspace is undefined behaviour.
const char* SkipBlanks(const char* s) {
  while (*s && std::isspace(uint8_t(*s))) ++s;
  return s;
}

int DigitValue(char c, int base) {
  // 99 is above both bases in use, so a non-digit fails the test below, as does 'a' (10) in base
  // 10.
  int v = std::isdigit(uint8_t(c)) ? c - '0'
          : std::isxdigit(uint8_t(c)) ? std::tolower(uint8_t(c)) - 'a' + 10
                                      : 99;
  return v < base ? v : -1;
}

// Reads an optionally signed number; saturates its magnitude at `limit`. Returns
// the position after it, or nullptr when no digit is there.
const char* ReadNumber(const char* s, int base, int max_width, uint64_t limit, bool* negative,
                       uint64_t* magnitude) {
  int taken = 0;
  *negative = false;
  // The sign uses up one character of the width.
  if ((*s == '-' || *s == '+') && (max_width < 0 || taken < max_width)) {
    *negative = *s == '-';
    ++s;
    ++taken;
  }
  // The prefix is skipped only before a hex digit; in "0xg" the 0 is read as the number and the
  // scan position stays at the x.
  if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && DigitValue(s[2], 16) >= 0) s += 2;
  *magnitude = 0;
  // Marked after the sign, so a lone "-" counts as no number.
  const char* first = s;
  while (*s && (max_width < 0 || taken < max_width)) {
    const int d = DigitValue(*s, base);
    if (d < 0) break;
    // Tested before multiplying, so nothing overflows. With limit 4294967295 and magnitude
    // 429496729, a digit 5 fits, but 6 lowers the bound to 429496728 and the result becomes the
    // limit. Further digits keep it there.
    const bool fits = *magnitude <= (limit - uint64_t(d)) / uint64_t(base);
    *magnitude = fits ? *magnitude * uint64_t(base) + uint64_t(d) : limit;
    ++s;
    ++taken;
  }
  return s == first ? nullptr : s;
}

void Store(const ScanArg& a, bool negative, uint64_t magnitude) {
  if (a.kind == ScanArg::Kind::kU64) {
    *static_cast<uint64_t*>(a.target) = negative ? 0 - magnitude : magnitude;
    return;
  }
  const bool saturated = magnitude > 0xFFFFFFFFull;
  uint32_t value = saturated ? 0xFFFFFFFFu : uint32_t(magnitude);
  // Negation wraps modulo 2^32 and the cast below keeps the low bits: "-1" gives FFFFh in a 16-bit
  // unsigned target.
  if (negative) value = uint32_t(0u - value);
  switch (a.kind) {
    case ScanArg::Kind::kI16: *static_cast<int16_t*>(a.target) = int16_t(value); break;
    case ScanArg::Kind::kU16: *static_cast<uint16_t*>(a.target) = uint16_t(value); break;
    case ScanArg::Kind::kI32: *static_cast<int32_t*>(a.target) = int32_t(value); break;
    case ScanArg::Kind::kU32: *static_cast<uint32_t*>(a.target) = value; break;
    default: break;
  }
}

bool IsNumberTarget(const ScanArg& a) {
  return a.kind == ScanArg::Kind::kI16 || a.kind == ScanArg::Kind::kU16 ||
         a.kind == ScanArg::Kind::kI32 || a.kind == ScanArg::Kind::kU32 ||
         a.kind == ScanArg::Kind::kU64;
}

}  // namespace

// Leaving the loop by break returns the count so far, which may be 0; -1 is for null input or a
// text that ends before the first output.
int ScanChecked(const char* text, const char* fmt, std::span<const ScanArg> args) {
  if (!text || !fmt) return -1;
  const char* s = text;
  size_t next = 0;
  int assigned = 0;
  for (const char* f = fmt; *f;) {
    if (std::isspace(uint8_t(*f))) {
      s = SkipBlanks(s);
      ++f;
      continue;
    }
    if (*f != '%' || f[1] == '%') {
      // For "%%" this steps to the second '%', which is then matched as a literal.
      if (*f == '%') ++f;
      if (*s != *f) break;
      ++s;
      ++f;
      continue;
    }
    ++f;
    // -1 stands for no width given.
    int width = -1;
    if (std::isdigit(uint8_t(*f))) {
      width = 0;
      while (std::isdigit(uint8_t(*f))) width = width * 10 + (*f++ - '0');
    }
    if (*f == 'l' || *f == 'h' || *f == 'F' || *f == 'N') ++f;
    if (*f == 'l') ++f;  // "ll": the target's own width decides
    // A '%' at the very end of the format yields 0, which matches no conversion.
    const char conv = *f ? *f++ : 0;
    if (next >= args.size()) break;
    const ScanArg& a = args[next];
    // %c takes blanks as characters, so they are not skipped for it.
    if (conv != 'c') s = SkipBlanks(s);
    if (!*s) return assigned == 0 ? -1 : assigned;
    if (conv == 'd' || conv == 'i' || conv == 'u' || conv == 'x' || conv == 'X') {
      if (!IsNumberTarget(a)) break;
      bool negative;
      uint64_t magnitude;
      const uint64_t limit = a.kind == ScanArg::Kind::kU64 ? ~0ull : 0xFFFFFFFFull;
      const char* after = ReadNumber(s, (conv == 'x' || conv == 'X') ? 16 : 10, width, limit,
                                     &negative, &magnitude);
      if (!after) break;
      Store(a, negative, magnitude);
      s = after;
    } else if (conv == 's' || conv == 'c') {
      if (a.kind != ScanArg::Kind::kText || a.capacity == 0) break;
      auto* dst = static_cast<char*>(a.target);
      size_t limit = conv == 'c' ? size_t(width < 0 ? 1 : width) : size_t(width < 0 ? SIZE_MAX : width);
      size_t n = 0;
      while (*s && n < limit && (conv == 'c' || !std::isspace(uint8_t(*s)))) {
        // One place is held back for the NUL: with capacity 4, three characters fit and a fourth
        // ends the scan with this output uncounted. %c gets a NUL too, so a single character needs
        // capacity 2.
        if (n + 1 >= a.capacity) return assigned;  // does not fit: stop, keep what was read
        dst[n++] = *s++;
      }
      if (conv == 's' || n + 1 <= a.capacity) dst[n] = 0;
    } else if (conv == 'p') {
      if (a.kind != ScanArg::Kind::kPointer) break;
      bool negative;
      uint64_t seg, off;
      // At most four characters on each side of the colon: "1234:0010" gives segment 1234h and
      // offset 10h. FarPtr takes the offset first.
      const char* colon = ReadNumber(s, 16, 4, 0xFFFFull, &negative, &seg);
      if (!colon || negative || *colon != ':') break;
      const char* after = ReadNumber(colon + 1, 16, 4, 0xFFFFull, &negative, &off);
      if (!after || negative) break;
      *static_cast<FarPtr*>(a.target) = FarPtr{uint16_t(off), uint16_t(seg)};
      s = after;
    } else {
      break;
    }
    ++next;
    ++assigned;
  }
  return assigned;
}

}  // namespace vt::rt
