#include "shell/results_table.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>

#include "shell/run_statistics.h"
#include "shell/si_format.h"
#include "shell/text_columns.h"
#include "shell/unit_conversion.h"

namespace vt {
namespace {

std::string Percent(double v) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f%%", v);
  return text;
}

}  // namespace

std::vector<std::string> FailedTests(const RunRecord& record) {
  std::vector<std::string> failed;
  for (const auto& t : record.tests())
    if (!t.outcome.Succeeded()) failed.push_back(t.outcome.id);
  return failed;
}

std::string ResultsTable(const RunRecord& record, int runs, const ShellTexts& texts,
                         const std::vector<std::string>& not_run) {
  // Keyed by group too: a module built twice reports the same ids.
  std::vector<std::pair<std::string, const ResultItem*>> order;
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<double>> values;
  for (const auto& t : record.tests())
    for (const auto& item : t.items) {
      if (!item.has_value) continue;
      auto& v = values[{t.group, item.test, item.id}];
      if (v.empty()) order.push_back({t.group, &item});
      v.push_back(double(item.value));
    }
  auto plain = [&](const ResultItem& item, double raw) {
    const uint32_t value = raw >= 4294967295.0 ? 4294967295u : uint32_t(std::llround(raw));
    return MakeReadable(value, item.unit_string, item.id, item.divisor, item.unit, texts);
  };
  std::vector<std::string> names{texts.Get(text::kName)};
  for (const auto& entry : order) names.push_back(entry.second->name);
  const size_t name_width = NameColumnWidth(names, 40);
  // Plain values with an SI prefix on their unit, the scale chosen by the mean
  // (shell/si_format.h); then the unit, then the raw integer.
  const auto shown = [&](const ResultItem& item, double raw, const std::optional<SiScale>& scale) {
    const ReadableValue v = plain(item, raw);
    return scale ? SiNumber(v.number, *scale) : v.value;
  };
  std::vector<std::optional<SiScale>> scales;
  size_t unit_width = TextWidth(texts.Get(text::kUnit));
  for (const auto& [group, item] : order) {
    const ReadableValue mean = plain(*item, Summarize(values[{group, item->test, item->id}]).mean);
    scales.push_back(ItemSiScale(mean.number, mean.unit, item->unit_string, item->id));
    unit_width = std::max(unit_width, TextWidth(scales.back() ? scales.back()->unit : mean.unit));
  }
  std::string out = Column(texts.Get(text::kResult), 9);
  AddCells(out, {Column(texts.Get(text::kName), name_width)});
  if (runs > 1)
    AddCells(out, {Column(texts.Get(text::kMean), 10, true), Column(texts.Get(text::kMinimum), 10, true),
                   Column(texts.Get(text::kMaximum), 10, true), Column(texts.Get(text::kUnit), unit_width),
                   Column(texts.Get(text::kSpread), 7, true)});
  else
    AddCells(out, {Column(texts.Get(text::kValue), 10, true), Column(texts.Get(text::kUnit), unit_width)});
  AddCells(out, {Column(texts.Get(text::kRaw), 11, true)}) += '\n';
  for (size_t row = 0; row < order.size(); ++row) {
    const auto& [group, item] = order[row];
    const RunStatistics s = Summarize(values[{group, item->test, item->id}]);
    const std::optional<SiScale>& scale = scales[row];
    const std::string unit = scale ? scale->unit : plain(*item, s.mean).unit;
    out += Column(ItemLabel(group, item->id), 9);
    AddCells(out, {Column(Cut(item->name, name_width), name_width), Column(shown(*item, s.mean, scale), 10, true)});
    if (runs > 1)
      AddCells(out, {Column(shown(*item, s.min, scale), 10, true), Column(shown(*item, s.max, scale), 10, true),
                     Column(unit, unit_width), Column(Percent(s.rsd_percent), 7, true)});
    else
      AddCells(out, {Column(unit, unit_width)});
    char raw[24];
    std::snprintf(raw, sizeof raw, "%.0f", s.mean);
    AddCells(out, {Column(raw, 11, true)}) += '\n';
  }
  // A test that succeeds without results (a reserved test) is not a failure, but it is
  // among the tests without their results.
  size_t produced = 0;
  std::string without_ids;
  const auto without = [&](const std::string& id) { without_ids += (without_ids.empty() ? "" : ", ") + id; };
  for (const auto& t : record.tests()) {
    const TestOutcome& o = t.outcome;
    if (o.Succeeded() && o.results > 0) {
      ++produced;
      continue;
    }
    const uint16_t why = o.cancelled ? text::kTestCancelled
                         : o.had_error ? text::kTestEndedWithError
                         : !o.faults.empty() ? text::kTestModuleFault
                                             : text::kTestWithoutResult;
    out += texts.Say(why, o.id.c_str());
    for (const auto& f : o.faults) out += "; " + f;
    out += "\n";
    without(o.id);
  }
  const size_t total = record.tests().size();
  if (without_ids.empty() && not_run.empty()) {
    out += texts.Get(text::kAllTestsSucceeded) + "\n";
  } else {
    if (!without_ids.empty()) out += texts.Say(text::kSomeTestsSucceeded, int16_t(produced), int16_t(total)) + "\n";
    for (const auto& group : not_run) without(group);
    out += texts.Say(text::kTestsWithoutResults, without_ids.c_str()) + "\n";
  }
  return out;
}

}  // namespace vt
