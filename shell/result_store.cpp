#include "shell/result_store.h"

#include <nlohmann/json.hpp>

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

nlohmann::json ResultStore::ItemJson(const ResultItem& item) {
  nlohmann::json j{{"test", item.test}, {"id", item.id},     {"name", item.name},
                   {"unit", item.unit}, {"interim", item.interim}};
  j["value"] = item.has_value ? nlohmann::json(item.value) : nlohmann::json(nullptr);
  if (item.has_value && item.divisor > 1) j["plain_value"] = double(item.value) / item.divisor;
  if (!item.note.empty()) j["note"] = item.note;
  return j;
}

nlohmann::json ResultStore::OutcomeJson(const TestOutcome& t) {
  return {{"id", t.id},           {"succeeded", t.Succeeded()}, {"cancelled", t.cancelled},
          {"error", t.had_error}, {"faults", t.faults},         {"errors", t.errors},
          {"last_status", t.last_status}};
}

std::string ResultStore::Json(const std::map<std::string, std::string>& metadata,
                              const std::map<std::string, std::string>& versions) const {
  nlohmann::json root;
  root["metadata"] = metadata;
  root["metadata"]["versions"] = versions;
  root["results"] = nlohmann::json::array();
  for (const auto& item : items_) root["results"].push_back(ItemJson(item));
  root["tests"] = nlohmann::json::array();
  for (const auto& t : outcomes_) root["tests"].push_back(OutcomeJson(t));
  return root.dump(2) + "\n";
}

}  // namespace vt
