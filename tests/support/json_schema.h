#pragma once
// A checker for the part of JSON Schema the result file's schema uses: type (one or a
// list), const, enum, minimum, maximum, properties, required, additionalProperties (false
// or a schema), items, and $ref to "#/$defs/NAME". Other keywords (title, description,
// $schema, $id) say nothing to it.
#include <string>

#include <nlohmann/json.hpp>

namespace vt::testing {

class JsonSchema {
 public:
  explicit JsonSchema(nlohmann::json schema) : root_(std::move(schema)) {}
  // "" when `doc` matches, else the first mismatch and where ("/tests/0/outcome: ...").
  std::string Check(const nlohmann::json& doc) const { return Check(doc, root_, ""); }

 private:
  static bool HasType(const nlohmann::json& v, const std::string& type) {
    if (type == "object") return v.is_object();
    if (type == "array") return v.is_array();
    if (type == "string") return v.is_string();
    if (type == "boolean") return v.is_boolean();
    if (type == "null") return v.is_null();
    if (type == "integer") return v.is_number_integer();
    if (type == "number") return v.is_number();
    return false;
  }

  const nlohmann::json& Resolve(const nlohmann::json& schema) const {
    const auto ref = schema.find("$ref");
    if (ref == schema.end()) return schema;
    const std::string prefix = "#/$defs/";
    const std::string target = ref->get<std::string>();
    if (target.rfind(prefix, 0) != 0) throw std::runtime_error("unsupported $ref " + target);
    return root_.at("$defs").at(target.substr(prefix.size()));
  }

  std::string Check(const nlohmann::json& v, const nlohmann::json& given, const std::string& at) const {
    const nlohmann::json& s = Resolve(given);
    const std::string where = at.empty() ? "/" : at;
    if (const auto type = s.find("type"); type != s.end()) {
      bool fits = false;
      if (type->is_string()) fits = HasType(v, *type);
      for (const auto& t : type->is_array() ? *type : nlohmann::json::array()) fits |= HasType(v, t);
      if (!fits) return where + ": " + v.dump() + " is not of type " + type->dump();
    }
    if (const auto c = s.find("const"); c != s.end() && v != *c) return where + ": must be " + c->dump();
    if (const auto e = s.find("enum"); e != s.end() && std::find(e->begin(), e->end(), v) == e->end())
      return where + ": " + v.dump() + " is none of " + e->dump();
    if (v.is_number()) {
      if (const auto m = s.find("minimum"); m != s.end() && v.get<double>() < m->get<double>())
        return where + ": below " + m->dump();
      if (const auto m = s.find("maximum"); m != s.end() && v.get<double>() > m->get<double>())
        return where + ": above " + m->dump();
    }
    if (v.is_object()) {
      for (const auto& name : s.value("required", nlohmann::json::array()))
        if (!v.contains(name.get<std::string>())) return where + ": no " + name.get<std::string>();
      const auto properties = s.find("properties");
      const auto more = s.find("additionalProperties");
      for (const auto& [key, value] : v.items()) {
        const std::string inner = at + "/" + key;
        if (properties != s.end() && properties->contains(key)) {
          if (std::string why = Check(value, properties->at(key), inner); !why.empty()) return why;
        } else if (more != s.end()) {
          if (more->is_boolean() && !more->get<bool>()) return inner + ": not a field of the format";
          if (more->is_object())
            if (std::string why = Check(value, *more, inner); !why.empty()) return why;
        }
      }
    }
    if (v.is_array())
      if (const auto items = s.find("items"); items != s.end())
        for (size_t i = 0; i < v.size(); ++i)
          if (std::string why = Check(v[i], *items, at + "/" + std::to_string(i)); !why.empty()) return why;
    return "";
  }

  nlohmann::json root_;
};

}  // namespace vt::testing
