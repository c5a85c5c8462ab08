#include "platform/profile/profile_fields.h"

#include <cstdio>
#include <optional>
#include <sstream>

namespace vt::profile_fields {

void Refuse(const toml::source_region& at, const std::string& text) {
  throw ProfileError("line " + std::to_string(at.begin.line) + ": " + text);
}

std::string Value::Shown() const {
  if (const auto* s = node_.as_string()) return "\"" + s->get() + "\"";
  if (node_.is_table()) return "a table";
  if (node_.is_array()) return "an array";
  std::ostringstream out;
  node_.visit([&](const auto& n) { out << n; });
  return out.str();
}

void Value::Refuse(const std::string& why) const {
  profile_fields::Refuse(node_.source(), std::string(key_) + " " + why);
}

std::string Value::Text() const {
  if (const auto* s = node_.as_string()) return s->get();
  Refuse("must be a text in quotes, not " + Shown());
}

bool Value::Flag() const {
  if (const auto* b = node_.as_boolean()) return b->get();
  Refuse("must be true or false, not " + Shown());
}

int64_t Value::Integer(int64_t min, int64_t max) const {
  const auto* i = node_.as_integer();
  if (!i || i->get() < min || i->get() > max)
    Refuse("must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", not " +
           Shown());
  return i->get();
}

double Value::Number(double min, double max) const {
  std::optional<double> number;
  if (const auto* f = node_.as_floating_point()) number = f->get();
  if (const auto* i = node_.as_integer()) number = double(i->get());
  if (!number || !(*number >= min && *number <= max)) {
    char range[64];
    std::snprintf(range, sizeof range, "from %g to %g", min, max);
    Refuse("must be a number " + std::string(range) + ", not " + Shown());
  }
  return *number;
}

std::string Value::OneOf(std::initializer_list<const char*> choices) const {
  std::string list;
  for (const char* c : choices) list += (list.empty() ? "\"" : ", \"") + std::string(c) + "\"";
  const auto* s = node_.as_string();
  if (s)
    for (const char* c : choices)
      if (s->get() == c) return s->get();
  Refuse("must be one of " + list + ", not " + Shown());
}

const toml::table& Value::Table() const {
  if (const auto* t = node_.as_table()) return *t;
  Refuse("must be a table [" + std::string(key_) + "], not " + Shown());
}

std::vector<const toml::table*> Value::Tables() const {
  std::vector<const toml::table*> tables;
  if (const auto* a = node_.as_array()) {
    for (const auto& element : *a) {
      const auto* t = element.as_table();
      if (!t) break;
      tables.push_back(t);
    }
    if (tables.size() == a->size()) return tables;
  }
  Refuse("must be tables [[" + std::string(key_) + "]], not " + Shown());
}

}  // namespace vt::profile_fields
