#pragma once
// Reading a profile's TOML strictly: every table names its keys in one list of
// fields, each with the line that reads it; a key that no list names, or a value of
// the wrong type or range, is an error naming the key and its line.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <toml++/toml.h>
#include <vector>

namespace vt::profile_fields {

// A profile that cannot be used; what() is the whole message.
struct ProfileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "line N: text" for a place in the profile.
[[noreturn]] void Refuse(const toml::source_region& at, const std::string& text);

// One value of a table, with its key, read as the field wants it.
class Value {
 public:
  Value(const toml::node& node, std::string_view key) : node_(node), key_(key) {}
  std::string Text() const;
  bool Flag() const;
  int64_t Integer(int64_t min, int64_t max) const;
  // A number (whole or with a fraction) from min to max.
  double Number(double min, double max) const;
  // A text that must be one of `choices`.
  std::string OneOf(std::initializer_list<const char*> choices) const;
  const toml::table& Table() const;
  // An array of tables ([[key]]).
  std::vector<const toml::table*> Tables() const;
  // The value is wrong for its key: "line N: key <why>".
  [[noreturn]] void Refuse(const std::string& why) const;
  const toml::source_region& source() const { return node_.source(); }

 private:
  // The value as the profile wrote it, for messages.
  std::string Shown() const;
  const toml::node& node_;
  std::string_view key_;
};

template <class T>
struct Field {
  const char* key;
  void (*read)(const Value& value, T& into);
};

// Reads every key of `table` with its field; `name` ("[machine]", or empty for the
// top level) goes into the message about a key that no field names.
template <class T>
void ReadTable(const toml::table& table, std::string_view name, std::span<const Field<T>> fields, T& into) {
  for (auto&& [key, node] : table) {
    const Field<T>* field = nullptr;
    for (const auto& f : fields)
      if (key.str() == f.key) field = &f;
    if (!field) {
      const std::string k(key.str());
      if (!name.empty()) Refuse(key.source(), "unknown key \"" + k + "\" in " + std::string(name));
      if (node.is_table()) Refuse(node.source(), "unknown table [" + k + "]");
      if (node.is_array_of_tables()) Refuse(node.source(), "unknown table [[" + k + "]]");
      Refuse(key.source(), "unknown key \"" + k + "\"");
    }
    field->read(Value(node, key.str()), into);
  }
}

}  // namespace vt::profile_fields
