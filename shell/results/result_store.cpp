#include "shell/results/result_store.h"

#include <algorithm>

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

ResultItem& TestRun::Item(const std::string& id) {
  for (auto& item : items)
    if (item.id == id) return item;
  ResultItem& item = items.emplace_back();
  item.test = outcome.id;
  item.id = id;
  return item;
}

void ResultStore::Add(const TestRun& run) {
  for (const ResultItem& item : run.items) {
    const auto earlier = std::find_if(items_.begin(), items_.end(),
                                      [&](const ResultItem& e) { return e.test == item.test && e.id == item.id; });
    if (earlier == items_.end()) {
      items_.push_back(item);
      continue;
    }
    // A test run again adds to what it reported before: its interim values, a final
    // value in place of the earlier one, the faults of this run.
    earlier->interim.insert(earlier->interim.end(), item.interim.begin(), item.interim.end());
    if (item.has_value) {
      earlier->has_value = true;
      earlier->value = item.value;
      earlier->note = item.note;
      earlier->basis = item.basis;
      earlier->no_figure = item.no_figure;
      earlier->emulation = item.emulation;
    }
    earlier->faults = item.faults;
    earlier->memory_fs = item.memory_fs;
  }
  outcomes_.push_back(run.outcome);
}

}  // namespace vt
