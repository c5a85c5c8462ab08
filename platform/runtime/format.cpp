#include "platform/runtime/format.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace vt::rt {
namespace {

// One parsed conversion: "%[flags][width][.precision][h|l]conv".
struct Conversion {
  std::string flags;
  int width = -1;
  int precision = -1;
  bool is_long = false;
  bool is_long_long = false;  // "ll": a 64-bit integer
  char conv = 0;
};

constexpr int kMaxField = 512;

// Parses the conversion at fmt (just past '%'); returns the position after it, or
// nullptr for anything the formatter does not accept.
const char* ParseConversion(const char* fmt, Conversion* c) {
  while (*fmt && std::strchr("-+ #0", *fmt)) c->flags += *fmt++;
  if (std::isdigit(uint8_t(*fmt))) {
    c->width = 0;
    while (std::isdigit(uint8_t(*fmt))) {
      c->width = c->width * 10 + (*fmt++ - '0');
      if (c->width > kMaxField) return nullptr;
    }
  }
  if (*fmt == '.') {
    ++fmt;
    c->precision = 0;
    while (std::isdigit(uint8_t(*fmt))) {
      c->precision = c->precision * 10 + (*fmt++ - '0');
      if (c->precision > kMaxField) return nullptr;
    }
  }
  if (*fmt == 'l') {
    c->is_long = true;
    ++fmt;
    if (*fmt == 'l') {
      c->is_long_long = true;
      ++fmt;
    }
  } else if (*fmt == 'h' || *fmt == 'F' || *fmt == 'N') {
    ++fmt;
  }
  c->conv = *fmt;
  if (!c->conv || !std::strchr("diuxXocspfeEgG", c->conv)) return nullptr;
  if (c->is_long_long && !std::strchr("diuxXo", c->conv)) return nullptr;
  return fmt + 1;
}

FormatArg::Kind KindFor(char conv) {
  switch (conv) {
    case 's': return FormatArg::Kind::kString;
    case 'p': return FormatArg::Kind::kPointer;
    case 'f': case 'e': case 'E': case 'g': case 'G': return FormatArg::Kind::kDouble;
    default: return FormatArg::Kind::kInteger;
  }
}

class Writer {
 public:
  Writer(char* dst, size_t capacity) : dst_(dst), capacity_(capacity) {}
  void Put(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (capacity_ && length_ + 1 < capacity_) dst_[length_] = s[i];
      ++length_;
    }
  }
  int Finish() {
    if (capacity_) dst_[length_ + 1 < capacity_ ? length_ : capacity_ - 1] = 0;
    return int(length_ + 1 < capacity_ ? length_ : (capacity_ ? capacity_ - 1 : 0));
  }

 private:
  char* dst_;
  size_t capacity_;
  size_t length_ = 0;
};

void PutConversion(Writer& out, const Conversion& s, const FormatArg& a) {
  char field[kMaxField * 2 + 64];
  std::string host = "%" + s.flags;
  if (s.width >= 0) host += std::to_string(s.width);
  if (s.precision >= 0) (host += '.') += std::to_string(s.precision);
  int n = 0;
  switch (s.conv) {
    case 'd': case 'i':
      host += "lld";
      n = std::snprintf(field, sizeof field, host.c_str(),
                        s.is_long_long ? (long long)a.integer
                        : s.is_long    ? (long long)int32_t(a.integer)
                                       : (long long)int16_t(a.integer));
      break;
    case 'u': case 'x': case 'X': case 'o':
      host += "ll";
      host += s.conv;
      n = std::snprintf(field, sizeof field, host.c_str(),
                        s.is_long_long ? (unsigned long long)uint64_t(a.integer)
                        : s.is_long    ? (unsigned long long)uint32_t(a.integer)
                                       : (unsigned long long)uint16_t(a.integer));
      break;
    case 'c':
      host += 'c';
      n = std::snprintf(field, sizeof field, host.c_str(), int(uint8_t(a.integer)));
      break;
    case 's': {
      // Texts can be long: pad by hand rather than through the fixed field.
      const char* text = a.string ? a.string : "(null)";
      size_t len = s.precision >= 0 ? strnlen(text, size_t(s.precision)) : std::strlen(text);
      const size_t pad = s.width > int(len) ? size_t(s.width) - len : 0;
      const bool left = s.flags.find('-') != std::string::npos;
      for (size_t i = 0; !left && i < pad; ++i) out.Put(" ", 1);
      out.Put(text, len);
      for (size_t i = 0; left && i < pad; ++i) out.Put(" ", 1);
      return;
    }
    case 'p': {
      char text[16];
      std::snprintf(text, sizeof text, "%04X:%04X", a.pointer.seg, a.pointer.off);
      host += 's';
      n = std::snprintf(field, sizeof field, host.c_str(), text);
      break;
    }
    default:
      host += s.conv;
      n = std::snprintf(field, sizeof field, host.c_str(), a.real);
      break;
  }
  if (n > 0) out.Put(field, std::min<size_t>(size_t(n), sizeof field - 1));
}

}  // namespace

int FormatChecked(char* dst, size_t capacity, const char* fmt, std::span<const FormatArg> args) {
  if (!fmt) return -1;
  // First pass: the format must fit the arguments exactly.
  size_t used = 0;
  for (const char* p = fmt; *p;) {
    if (*p++ != '%') continue;
    if (*p == '%') {
      ++p;
      continue;
    }
    Conversion conversion;
    p = ParseConversion(p, &conversion);
    if (!p || used >= args.size() || args[used].kind != KindFor(conversion.conv)) return -1;
    ++used;
  }
  if (used != args.size()) return -1;

  Writer out(dst, capacity);
  size_t next = 0;
  for (const char* p = fmt; *p;) {
    if (*p != '%') {
      out.Put(p++, 1);
      continue;
    }
    ++p;
    if (*p == '%') {
      out.Put(p++, 1);
      continue;
    }
    Conversion conversion;
    p = ParseConversion(p, &conversion);
    PutConversion(out, conversion, args[next++]);
  }
  return out.Finish();
}

}  // namespace vt::rt
