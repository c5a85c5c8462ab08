#include "shell/result_store.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vt {

ResultItem& ResultStore::Item(const std::string& test, const std::string& id) {
  for (auto& item : items_)
    if (item.test == test && item.id == id) return item;
  ResultItem item;
  item.test = test;
  item.id = id;
  items_.push_back(item);
  return items_.back();
}

std::string ResultStore::PlainValue(uint32_t value, uint16_t divisor) {
  if (divisor <= 1) return std::to_string(value);
  int decimals = 0;
  for (uint32_t d = divisor; d > 1; d /= 10) ++decimals;
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, double(value) / divisor);
  return text;
}

std::string ResultStore::Table() const {
  std::ostringstream out;
  char line[256];
  std::snprintf(line, sizeof line, "%-16s %-40s %12s  %s\n", "Item", "Name", "Value", "Unit");
  out << line;
  for (const auto& item : items_) {
    if (!item.has_value) continue;
    std::snprintf(line, sizeof line, "%-16s %-40.40s %12s  %s\n", item.id.c_str(), item.name.c_str(),
                  PlainValue(item.value, item.divisor).c_str(), item.unit.c_str());
    out << line;
  }
  for (const auto& t : outcomes_) {
    if (t.Succeeded() && t.results > 0) continue;
    out << t.id << ": "
        << (t.cancelled ? "cancelled" : t.had_error ? "ended with an error" : !t.faults.empty() ? "module fault" : "no result");
    for (const auto& f : t.faults) out << "; " << f;
    out << "\n";
  }
  return out.str();
}

std::string ResultStore::Json(const std::map<std::string, std::string>& metadata,
                              const std::map<std::string, std::string>& versions) const {
  nlohmann::json root;
  root["metadata"] = metadata;
  root["metadata"]["versions"] = versions;
  root["results"] = nlohmann::json::array();
  for (const auto& item : items_) {
    nlohmann::json j{{"test", item.test}, {"id", item.id},     {"name", item.name},
                     {"unit", item.unit}, {"interim", item.interim}};
    j["value"] = item.has_value ? nlohmann::json(item.value) : nlohmann::json(nullptr);
    if (item.has_value && item.divisor > 1) j["plain_value"] = double(item.value) / item.divisor;
    if (!item.note.empty()) j["note"] = item.note;
    root["results"].push_back(j);
  }
  root["tests"] = nlohmann::json::array();
  for (const auto& t : outcomes_)
    root["tests"].push_back({{"id", t.id},
                             {"succeeded", t.Succeeded()},
                             {"cancelled", t.cancelled},
                             {"error", t.had_error},
                             {"faults", t.faults}});
  return root.dump(2) + "\n";
}

}  // namespace vt
