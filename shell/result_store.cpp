#include "shell/result_store.h"

#include <nlohmann/json.hpp>

namespace vt {

OutcomeKind TestOutcome::Kind() const {
  if (!faults.empty()) return OutcomeKind::kFailed;
  // An absent adapter or processor may also show an error box: the reason decides.
  if (!not_applicable.empty() && results == 0) return OutcomeKind::kNotApplicable;
  // The error decides failed, whether the policy or the user then cancelled the test.
  if (had_error) return OutcomeKind::kFailed;
  if (cancelled) return OutcomeKind::kCancelled;
  if (results > 0) return measured_nothing.empty() ? OutcomeKind::kProduced : OutcomeKind::kFailed;
  return acted ? OutcomeKind::kFailed : OutcomeKind::kReserved;
}

const char* TestOutcome::Name(OutcomeKind kind) {
  switch (kind) {
    case OutcomeKind::kProduced: return "produced";
    case OutcomeKind::kNotApplicable: return "not applicable";
    case OutcomeKind::kReserved: return "reserved";
    case OutcomeKind::kFailed: return "failed";
    case OutcomeKind::kCancelled: return "cancelled";
  }
  return "failed";
}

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
  if (item.basis) {
    j["basis"] = {{"counts", item.basis->counts},
                  {"clock", item.basis->clock},
                  {"resolution_s", item.basis->count_seconds}};
    j["coarse"] = item.Coarse();
  }
  if (item.has_value) j["measured"] = !item.NoMeasurement();
  if (!item.no_figure.empty()) j["no_figure"] = item.no_figure;
  if (!item.emulation.empty()) j["emulated"] = item.emulation;
  if (!item.faults.empty()) j["injected_faults"] = item.faults;
  if (!item.memory_fs.empty()) j["on_memory"] = item.memory_fs;
  return j;
}

nlohmann::json ResultStore::OutcomeJson(const TestOutcome& t) {
  nlohmann::json j{{"id", t.id},           {"outcome", TestOutcome::Name(t.Kind())},
                    {"succeeded", t.Succeeded()}, {"cancelled", t.cancelled},
                    {"error", t.had_error}, {"faults", t.faults},
                    {"errors", t.errors},   {"injected_faults", t.injected},
                    {"last_status", t.last_status}};
  if (t.Kind() == OutcomeKind::kNotApplicable) j["reason"] = t.not_applicable;
  if (t.Kind() == OutcomeKind::kFailed && !t.measured_nothing.empty()) j["reason"] = t.measured_nothing;
  return j;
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
