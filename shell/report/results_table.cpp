#include "shell/report/results_table.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>

#include "shell/report/figure_marks.h"
#include "shell/report/si_format.h"
#include "shell/report/text_columns.h"
#include "shell/results/run_statistics.h"
#include "shell/results/unit_conversion.h"
#include "shell/terminal/printable_text.h"

namespace vt {
namespace {

std::string Percent(double v) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f%%", v);
  return text;
}

// One row of the table: an item over the runs, with the values of the runs that
// measured something and the marks of all of them.
struct Row {
  std::string group;
  const ResultItem* item = nullptr;
  std::vector<double> values;
  FigureMarks marks;  // measured once a run measured
};

std::vector<Row> Rows(const RunRecord& record) {
  std::vector<Row> rows;
  std::map<std::tuple<std::string, std::string, std::string>, size_t> index;
  for (const auto& t : record.tests())
    for (const auto& item : t.items) {
      if (!item.has_value) continue;
      auto [at, added] = index.try_emplace({t.group, item.test, item.id}, rows.size());
      if (added) {
        rows.emplace_back();
        rows.back().group = t.group;
        rows.back().item = &item;
        rows.back().marks.measured = false;
      }
      Row& row = rows[at->second];
      row.marks.Merge(FigureMarks::Of(item));
      if (!item.NoMeasurement()) row.values.push_back(double(item.value));
    }
  return rows;
}

// Ids in the order given, each once (a test of several runs is named once).
void AddOnce(std::vector<std::string>& ids, const std::string& id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

std::string Joined(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ", ") + id;
  return out;
}

}  // namespace

std::string ResultsTable(const RunRecord& record, int runs, const ShellTexts& texts,
                         const std::vector<std::string>& not_run) {
  const std::vector<Row> rows = Rows(record);
  auto plain = [&](const ResultItem& item, double raw) {
    ReadableValue v = MakeReadable(RoundedRaw(raw), item.unit_string, item.id, item.divisor, item.unit, texts);
    v.unit = PrintableText(v.unit);
    return v;
  };
  std::vector<std::string> names{texts.Get(text::kName)};
  for (const auto& row : rows) names.push_back(PrintableText(row.item->name));
  const size_t name_width = NameColumnWidth(names, 40);
  // Plain values with an SI prefix on their unit, the scale chosen by the mean
  // (shell/report/si_format.h); then the unit, then the raw integer.
  const auto shown = [&](const ResultItem& item, double raw, const std::optional<SiScale>& scale) {
    const ReadableValue v = plain(item, raw);
    return scale ? SiNumber(v.number, *scale) : v.value;
  };
  const UnitSymbols symbols = UnitSymbols::Of(texts);
  std::vector<std::optional<SiScale>> scales;
  size_t unit_width = TextWidth(texts.Get(text::kUnit));
  for (const auto& row : rows) {
    const ReadableValue mean = plain(*row.item, row.values.empty() ? 0 : Summarize(row.values).mean);
    scales.push_back(ItemSiScale(mean.number, mean.unit, row.item->unit_string, row.item->id, symbols));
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
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const ResultItem& item = *row.item;
    out += Column(ItemLabel(row.group, item.id), 9);
    AddCells(out, {Column(Cut(PrintableText(item.name), name_width), name_width)});
    if (row.values.empty()) {
      // Nothing measured in any run: no number stands for it.
      const std::string unit = scales[r] ? scales[r]->unit : plain(item, 0).unit;
      AddCells(out, {Column(texts.Get(text::kNoFigure), 10, true)});
      if (runs > 1)
        AddCells(out, {Column("", 10, true), Column("", 10, true), Column(unit, unit_width), Column("", 7, true)});
      else
        AddCells(out, {Column(unit, unit_width)});
      AddCells(out, {Column("-", 11, true)});
    } else {
      const RunStatistics s = Summarize(row.values);
      const std::optional<SiScale>& scale = scales[r];
      const std::string unit = scale ? scale->unit : plain(item, s.mean).unit;
      AddCells(out, {Column(shown(item, s.mean, scale), 10, true)});
      if (runs > 1)
        AddCells(out, {Column(shown(item, s.min, scale), 10, true), Column(shown(item, s.max, scale), 10, true),
                       Column(unit, unit_width), Column(Percent(s.rsd_percent), 7, true)});
      else
        AddCells(out, {Column(unit, unit_width)});
      char raw[32];
      std::snprintf(raw, sizeof raw, "%.0f", s.mean);
      AddCells(out, {Column(raw, 11, true)});
    }
    if (const std::string note = row.marks.Note(texts); !note.empty()) out += "  [" + PrintableText(note) + "]";
    out += '\n';
  }

  // Every test without its results says why: it does not apply here, it is reserved,
  // it failed or was cancelled. A test is named by the build it ran in (MEMTIF013).
  size_t produced = 0;
  std::vector<std::string> not_applicable, reserved, without;
  for (const auto& t : record.tests()) {
    const TestOutcome& o = t.outcome;
    const std::string label = ItemLabel(t.group, o.id);
    switch (o.Kind()) {
      case OutcomeKind::kProduced:
        ++produced;
        continue;
      case OutcomeKind::kNotApplicable:
        out += texts.Say(text::kTestNotApplicable, label.c_str(), PrintableText(o.not_applicable).c_str()) + "\n";
        AddOnce(not_applicable, label);
        continue;
      case OutcomeKind::kReserved:
        out += texts.Say(text::kTestReserved, label.c_str()) + "\n";
        AddOnce(reserved, label);
        continue;
      case OutcomeKind::kCancelled:
        out += texts.Say(text::kTestCancelled, label.c_str());
        break;
      case OutcomeKind::kFailed:
        if (o.had_error) out += texts.Say(text::kTestEndedWithError, label.c_str());
        else if (!o.faults.empty()) out += texts.Say(text::kTestModuleFault, label.c_str());
        else if (o.results > 0) out += texts.Say(text::kTestMeasuredNothing, label.c_str(), PrintableText(o.measured_nothing).c_str());
        else out += texts.Say(text::kTestWithoutResult, label.c_str());
        break;
    }
    for (const auto& f : o.faults) out += "; " + PrintableText(f);
    out += "\n";
    AddOnce(without, label);
  }
  for (const auto& group : not_run) AddOnce(without, group);
  const size_t total = record.tests().size();
  if (produced < total) out += texts.Say(text::kSomeTestsSucceeded, int16_t(produced), int16_t(total)) + "\n";
  if (!not_applicable.empty()) out += texts.Say(text::kNotApplicableTests, Joined(not_applicable).c_str()) + "\n";
  if (!reserved.empty()) out += texts.Say(text::kReservedTests, Joined(reserved).c_str()) + "\n";
  if (!without.empty())
    out += texts.Say(text::kTestsWithoutResults, Joined(without).c_str()) + "\n";
  else
    out += texts.Get(produced == total ? text::kAllTestsSucceeded : text::kAllApplicableSucceeded) + "\n";
  return out;
}

}  // namespace vt
