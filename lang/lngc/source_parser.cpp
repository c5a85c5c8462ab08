#include "lang/lngc/source_parser.h"

#include <cctype>
#include <cstring>
#include <sstream>

#include "lang/lngc/cp437.h"

namespace vt::lngc {
namespace {

class LineParser {
 public:
  LineParser(const std::string& line, int number) : line_(line), number_(number) {}

  void SkipBlanks() {
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t' || line_[pos_] == '\r')) ++pos_;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= line_.size() || line_[pos_] == '#';
  }
  bool Peek(char c) {
    SkipBlanks();
    return pos_ < line_.size() && line_[pos_] == c;
  }
  std::string Word() {
    SkipBlanks();
    const size_t start = pos_;
    while (pos_ < line_.size() && (std::isalnum(uint8_t(line_[pos_])) || line_[pos_] == '_')) ++pos_;
    return line_.substr(start, pos_ - start);
  }
  bool Number(uint32_t max, uint32_t* value) {
    const std::string w = Word();
    if (w.empty() || w.size() > 9 || w.find_first_not_of("0123456789") != std::string::npos)
      return Fail("a number is expected");
    *value = uint32_t(std::stoul(w));
    if (*value > max) return Fail("number " + w + " is above " + std::to_string(max));
    return true;
  }
  // A quoted text, escapes resolved, as code page 437 bytes.
  bool Quoted(std::string* out) {
    if (!Peek('"')) return Fail("a quoted text is expected");
    ++pos_;
    std::string utf8;
    auto flush = [&] {
      std::string bad;
      auto converted = Utf8ToCp437(utf8, &bad);
      if (!converted) return Fail("\"" + bad + "\" has no place in code page 437");
      *out += *converted;
      utf8.clear();
      return true;
    };
    while (true) {
      if (pos_ >= line_.size()) return Fail("the text has no closing quote");
      const char c = line_[pos_++];
      if (c == '"') break;
      if (c != '\\') {
        if (uint8_t(c) < 0x20) return Fail("a control character in a text; write it as an escape");
        utf8 += c;
        continue;
      }
      if (pos_ >= line_.size()) return Fail("the text ends in a backslash");
      const char e = line_[pos_++];
      switch (e) {
        case 'n': utf8 += '\n'; break;
        case 'r': utf8 += '\r'; break;
        case 'f': utf8 += '\f'; break;
        case 't': utf8 += '\t'; break;
        case '\\': utf8 += '\\'; break;
        case '"': utf8 += '"'; break;
        case 'x': {
          if (pos_ + 2 > line_.size() || !std::isxdigit(uint8_t(line_[pos_])) ||
              !std::isxdigit(uint8_t(line_[pos_ + 1])))
            return Fail("\\x needs two hex digits");
          const int byte = std::stoi(line_.substr(pos_, 2), nullptr, 16);
          pos_ += 2;
          if (byte == 0) return Fail("a text cannot hold a NUL");
          if (!flush()) return false;
          *out += char(byte);
          break;
        }
        default: return Fail(std::string("unknown escape \\") + e);
      }
    }
    return flush();
  }
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = "line " + std::to_string(number_) + ": " + what;
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  const std::string& line_;
  int number_;
  size_t pos_ = 0;
  std::string error_;
};

bool SetField(LanguageSource& src, LineParser& p) {
  const std::string name = p.Word();
  const CountryField* field = nullptr;
  for (const auto& f : kCountryFieldNames)
    if (name == f.name) field = &f;
  if (!field) return p.Fail("unknown country field \"" + name + "\"");
  CountryInfo& c = src.country;
  uint32_t number = 0;
  std::string text;
  switch (field->kind) {
    case FieldKind::kNumber16:
      if (!p.Number(0xFFFF, &number)) return false;
      c.DateFormat = uint16_t(number);
      break;
    case FieldKind::kNumber8: {
      if (!p.Number(0xFF, &number)) return false;
      uint8_t* target = field->index == 6 ? &c.CurrencyFormat : field->index == 7 ? &c.CurrencyDigits : &c.TimeFormat;
      *target = uint8_t(number);
      break;
    }
    case FieldKind::kText4:
      if (!p.Quoted(&text)) return false;
      if (text.size() > 4) return p.Fail("a currency symbol has at most 4 characters");
      std::memset(c.Currency, 0, sizeof c.Currency);
      std::memcpy(c.Currency, text.data(), text.size());
      break;
    case FieldKind::kChar: {
      if (!p.Quoted(&text)) return false;
      if (text.size() != 1) return p.Fail("a separator is one character");
      char* target = field->index == 2   ? c.Thousands
                     : field->index == 3 ? c.Decimal
                     : field->index == 4 ? c.DateSep
                     : field->index == 5 ? c.TimeSep
                                         : c.ListSep;
      target[0] = text[0];
      target[1] = 0;
      break;
    }
    case FieldKind::kCaseMap:
      if (p.Word() != "none") return p.Fail("case_map takes only `none`: a file cannot name a routine");
      c.CaseMap = {};
      break;
  }
  if (src.flags[field->index]) return p.Fail("country field \"" + name + "\" set twice");
  src.flags[field->index] = 1;
  return true;
}

}  // namespace

std::optional<LanguageSource> ParseSource(const std::string& text, std::string* error) {
  LanguageSource src;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  int current_module = -1;
  bool have_string = false;
  bool have_country = false;
  while (std::getline(in, line)) {
    LineParser p(line, ++number);
    auto fail = [&] {
      *error = p.error();
      return std::optional<LanguageSource>{};
    };
    if (p.AtEnd()) continue;
    if (p.Peek('"')) {
      std::string more;
      if (!have_string) {
        p.Fail("a continued text needs a string before it");
        return fail();
      }
      if (!p.Quoted(&more)) return fail();
      src.modules.back().back() += more;
    } else if (std::isdigit(uint8_t(line[line.find_first_not_of(" \t")]))) {
      uint32_t k = 0;
      if (current_module < 0) {
        p.Fail("a string needs a module line before it");
        return fail();
      }
      if (!p.Number(0xFFFF, &k)) return fail();
      auto& strings = src.modules.back();
      if (k != strings.size()) {
        p.Fail("string " + std::to_string(current_module) + ":" + std::to_string(k) + " out of order; " +
               std::to_string(current_module) + ":" + std::to_string(strings.size()) + " comes next");
        return fail();
      }
      std::string s;
      if (!p.Quoted(&s)) return fail();
      strings.push_back(s);
      have_string = true;
    } else {
      const std::string keyword = p.Word();
      uint32_t value = 0;
      if (keyword == "module") {
        if (!p.Number(0xFFFE, &value)) return fail();
        if (int(value) <= current_module) {
          p.Fail("modules must come in rising order");
          return fail();
        }
        src.modules.resize(value + 1);
        current_module = int(value);
        have_string = false;
      } else if (keyword == "country") {
        if (have_country) {
          p.Fail("country given twice");
          return fail();
        }
        if (!p.Number(0xFFFF, &value)) return fail();
        src.country_code = uint16_t(value);
        have_country = true;
      } else if (keyword == "set") {
        if (!SetField(src, p)) return fail();
      } else {
        p.Fail("unknown line \"" + keyword + "\"");
        return fail();
      }
    }
    if (!p.AtEnd()) {
      p.Fail("unexpected text after the line's end");
      return fail();
    }
  }
  if (src.modules.empty()) {
    *error = "no modules";
    return std::nullopt;
  }
  return src;
}

}  // namespace vt::lngc
