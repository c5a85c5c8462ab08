#include "shell/results_table.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "shell/figure_marks.h"
#include "shell/run_statistics.h"
#include "shell/text_columns.h"
#include "shell/unit_conversion.h"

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
    return MakeReadable(RoundedRaw(raw), item.unit_string, item.id, item.divisor, item.unit, texts);
  };
  std::vector<std::string> names{texts.Get(text::kName)};
  for (const auto& row : rows) names.push_back(row.item->name);
  const size_t name_width = NameColumnWidth(names, 40);
  std::string out = Column(texts.Get(text::kResult), 9);
  AddCells(out, {Column(texts.Get(text::kName), name_width)});
  if (runs > 1)
    AddCells(out, {Column(texts.Get(text::kMean), 13, true), Column(texts.Get(text::kMinimum), 12, true),
                   Column(texts.Get(text::kMaximum), 12, true), Column(texts.Get(text::kSpread), 7, true)});
  else
    AddCells(out, {Column(texts.Get(text::kValue), 13, true)});
  AddCells(out, {Column(texts.Get(text::kRaw), 11, true), "", texts.Get(text::kUnit)}) += '\n';
  for (const auto& row : rows) {
    const ResultItem& item = *row.item;
    out += Column(ItemLabel(row.group, item.id), 9);
    AddCells(out, {Column(Cut(item.name, name_width), name_width)});
    const std::string unit = plain(item, 0).unit;
    if (row.values.empty()) {
      // Nothing measured in any run: no number stands for it.
      const std::string none = texts.Get(text::kNoFigure);
      AddCells(out, {Column(none, 13, true)});
      if (runs > 1) AddCells(out, {Column("", 12, true), Column("", 12, true), Column("", 7, true)});
      AddCells(out, {Column("-", 11, true), "", unit});
    } else {
      const RunStatistics s = Summarize(row.values);
      AddCells(out, {Column(plain(item, s.mean).value, 13, true)});
      if (runs > 1)
        AddCells(out, {Column(plain(item, s.min).value, 12, true), Column(plain(item, s.max).value, 12, true),
                       Column(Percent(s.rsd_percent), 7, true)});
      char raw[32];
      std::snprintf(raw, sizeof raw, "%.0f", s.mean);
      AddCells(out, {Column(raw, 11, true), "", unit});
    }
    if (const std::string note = row.marks.Note(texts); !note.empty()) out += "  [" + note + "]";
    out += '\n';
  }

  // Every test without its results says why: it does not apply here, it is reserved,
  // it failed or was cancelled.
  size_t produced = 0;
  std::vector<std::string> not_applicable, reserved, without;
  for (const auto& t : record.tests()) {
    const TestOutcome& o = t.outcome;
    switch (o.Kind()) {
      case OutcomeKind::kProduced:
        ++produced;
        continue;
      case OutcomeKind::kNotApplicable:
        out += texts.Say(text::kTestNotApplicable, o.id.c_str(), o.not_applicable.c_str()) + "\n";
        AddOnce(not_applicable, o.id);
        continue;
      case OutcomeKind::kReserved:
        out += texts.Say(text::kTestReserved, o.id.c_str()) + "\n";
        AddOnce(reserved, o.id);
        continue;
      case OutcomeKind::kCancelled:
      case OutcomeKind::kFailed:
        break;
    }
    const uint16_t why = o.cancelled ? text::kTestCancelled
                         : o.had_error ? text::kTestEndedWithError
                         : !o.faults.empty() ? text::kTestModuleFault
                                             : text::kTestWithoutResult;
    out += texts.Say(why, o.id.c_str());
    for (const auto& f : o.faults) out += "; " + f;
    out += "\n";
    AddOnce(without, o.id);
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
