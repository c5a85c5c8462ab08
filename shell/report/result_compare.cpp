#include "shell/report/result_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "shell/report/text_columns.h"
#include "shell/results/result_file_keys.h"
#include "shell/results/unit_conversion.h"
#include "shell/terminal/printable_text.h"

namespace vt {

namespace key = result_key;

namespace {

std::string GroupOf(const std::string& id) {
  return id.rfind("KORVA ", 0) == 0 && id.size() >= 12 ? id.substr(6, 6) : id;
}

std::string FileLabel(size_t f) { return '[' + std::to_string(f + 1) + ']'; }

double RelativeRange(const RunStatistics& s) { return s.runs > 1 && s.mean != 0 ? (s.max - s.min) / s.mean : 0; }

// The share of a figure one count of its clock can make, when it is coarse; infinite
// on a single count (the difference cannot be told from the resolution).
double CountShare(const std::optional<FigureMarks>& marks) {
  if (!marks || !marks->Coarse()) return 0;
  return marks->basis->counts > 1 ? 1.0 / double(marks->basis->counts - 1) : HUGE_VAL;
}

std::string Text(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// What went wrong in a failed test: its module faults, else its error boxes, else the
// last line it showed.
std::string FailureReason(const nlohmann::json& test) {
  for (const char* list : {key::kFaults, key::kErrors})
    if (const auto it = test.find(list); it != test.end() && it->is_array())
      for (const auto& entry : *it)
        if (entry.is_string() && !entry.get<std::string>().empty()) return entry.get<std::string>();
  return Text(test, key::kLastStatus);
}

// A test's outcome; files written before tests named theirs tell it by their flags.
std::string OutcomeOf(const nlohmann::json& test) {
  if (std::string outcome = Text(test, key::kOutcome); !outcome.empty()) return outcome;
  if (test.value(key::kSucceeded, false)) return "produced";
  if (test.value(key::kCancelled, false)) return "cancelled";
  return Text(test, key::kReason).empty() ? "failed" : "not applicable";
}

}  // namespace

std::vector<TestEnd> TestEnds(const SavedResults& file) {
  std::vector<TestEnd> ends;
  const auto tests = file.doc.find(key::kTests);
  if (tests == file.doc.end() || !tests->is_array()) return ends;
  for (const auto& t : *tests) {
    if (!t.is_object()) continue;
    const std::string outcome = OutcomeOf(t);
    if (outcome == "produced" || outcome == "reserved") continue;
    const std::string test = Text(t, key::kId), group = t.value(key::kGroup, GroupOf(test));
    if (std::any_of(ends.begin(), ends.end(), [&](const TestEnd& e) { return e.group == group && e.test == test; }))
      continue;
    ends.push_back({group, test, outcome, outcome == "not applicable" ? Text(t, key::kReason) : FailureReason(t)});
  }
  return ends;
}

bool Measured(const ComparedItem& item) {
  const UnitRule* rule = FindUnitRule(item.unit_string, item.id);
  return !(rule && rule->hex);
}

std::string RatioText(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, ratio >= 0.001 && ratio < 1000 ? "%.3f" : "%.2g", ratio);
  return text;
}

std::string Plain(const ComparedItem& item, double raw, const ShellTexts& texts) {
  return MakeReadable(RoundedRaw(raw), item.unit_string, item.id, item.divisor, item.unit, texts).value;
}

std::string PlainUnit(const ComparedItem& item, const ShellTexts& texts) {
  return MakeReadable(0, item.unit_string, item.id, item.divisor, item.unit, texts).unit;
}


std::vector<ModuleItems> ByModule(const std::vector<ComparedItem>& items) {
  std::vector<ModuleItems> modules;
  for (const auto& item : items) {
    auto it = std::find_if(modules.begin(), modules.end(), [&](const ModuleItems& m) { return m.group == item.group; });
    if (it == modules.end()) it = modules.insert(modules.end(), {item.group, {}});
    it->items.push_back(&item);
  }
  return modules;
}

bool AnyFlagged(const std::vector<ComparedItem>& items) {
  for (const auto& item : items)
    for (bool f : item.flagged)
      if (f) return true;
  return false;
}

std::string FigureCell(const ComparedItem& item, size_t file, const ShellTexts& texts) {
  if (const auto& s = item.files[file]) return Plain(item, s->mean, texts) + (item.Coarse(file) ? "~" : "");
  if (item.marks[file] && !item.marks[file]->measured) return texts.Get(text::kNoFigure);
  if (const auto& end = item.ends[file]) {
    if (end->outcome == "not applicable") return texts.Get(text::kNotApplicableCell);
    return texts.Get(end->outcome == "cancelled" ? text::kCancelledCell : text::kFailedCell);
  }
  return "-";
}

std::string ComparisonNotes(const std::vector<ComparedItem>& items, const std::vector<SavedResults>& files,
                            const ShellTexts& texts, const std::vector<std::string>& names) {
  const auto file_name = [&](size_t f) { return f < names.size() ? names[f] : FileLabel(f); };
  std::string left_out, rests_on, ends;
  bool coarse = false;
  // What the figures of one test in one file rest on, said once for its items.
  struct Marked {
    size_t file;
    const ComparedItem* first;
    const ComparedItem* last;
    std::string note;
  };
  std::vector<Marked> marked;
  for (const auto& item : items)
    for (size_t f = 0; f < item.marks.size(); ++f) {
      coarse |= item.Coarse(f);
      if (item.LeftOut(f)) {
        left_out += "  " + file_name(f) + " " + ItemLabel(item.group, item.id) + " " + item.name + ": " +
                    item.marks[f]->Note(texts) + "\n";
        continue;
      }
      const std::string note = item.marks[f] ? item.marks[f]->RestsOn(texts) : "";
      if (note.empty()) continue;
      const auto same = std::find_if(marked.begin(), marked.end(), [&](const Marked& m) {
        return m.file == f && m.first->group == item.group && m.first->test == item.test && m.note == note;
      });
      if (same == marked.end())
        marked.push_back({f, &item, &item, note});
      else
        same->last = &item;
    }
  for (const auto& m : marked) {
    const std::string first = ItemLabel(m.first->group, m.first->id);
    const std::string which = m.first == m.last ? first + " " + m.first->name
                                                : first + "\u2013" + ItemLabel(m.last->group, m.last->id);
    rests_on += "  " + file_name(m.file) + " " + which + ": " + m.note + "\n";
  }
  for (size_t f = 0; f < files.size(); ++f)
    for (const auto& end : TestEnds(files[f])) {
      const std::string test = ItemLabel(end.group, end.test);
      std::string line = end.outcome == "not applicable" ? texts.Say(text::kTestNotApplicable, test.c_str(), end.reason.c_str())
                         : end.outcome == "cancelled"    ? texts.Say(text::kTestCancelled, test.c_str())
                                                         : texts.Say(text::kTestWithoutResult, test.c_str());
      if (end.outcome != "not applicable" && !end.reason.empty()) line += ": " + end.reason;
      ends += "  " + file_name(f) + " " + line + "\n";
    }
  if (!left_out.empty()) left_out = texts.Get(text::kLeftOutOfRatios) + "\n" + left_out;
  std::string out;
  for (const std::string& part : {left_out, rests_on, ends, coarse ? texts.Get(text::kCoarseLegend) + "\n" : ""})
    if (!part.empty()) out += (out.empty() ? "" : "\n") + part;
  return out;
}

std::vector<ComparedItem> CompareResults(const std::vector<SavedResults>& files) {
  std::vector<ComparedItem> items;
  std::map<std::tuple<std::string, std::string, std::string>, size_t> index;
  std::vector<std::map<size_t, std::vector<double>>> values(files.size());
  std::vector<std::map<size_t, FigureMarks>> marks(files.size());
  for (size_t f = 0; f < files.size(); ++f) {
    // A test may say for all its figures what they rest on (an emulation).
    std::map<std::tuple<std::string, std::string, int>, FigureMarks> test_marks;
    for (const auto& t : files[f].doc[key::kTests])
      if (t.is_object())
        test_marks[{t.value(key::kGroup, GroupOf(Text(t, key::kId))), Text(t, key::kId), t.value(key::kRun, 1)}] =
            FigureMarks::Of(t);
    for (const auto& r : files[f].doc[key::kResults]) {
      if (!r.is_object() || !r.contains(key::kValue) || !r[key::kValue].is_number_unsigned()) continue;
      // Files written before items named their group take it from the id.
      const std::string test = r.value(key::kTest, ""), id = r.value(key::kId, ""),
                        group = r.value(key::kGroup, GroupOf(id));
      auto [at, added] = index.try_emplace({group, test, id}, items.size());
      if (added) {
        ComparedItem item;
        item.group = group;
        item.test = test;
        item.id = id;
        item.name = r.value(key::kName, id);
        item.unit = r.value(key::kUnit, "");
        item.unit_string = ParseStringId(r.value(key::kUnitString, ""));
        item.divisor = r.value(key::kDivisor, uint16_t(1));
        items.push_back(item);
      }
      FigureMarks run = FigureMarks::Of(r);
      if (const auto t = test_marks.find({group, test, r.value(key::kRun, 1)});
          t != test_marks.end() && t->second.emulated) {
        run.emulated = true;
        if (run.emulation.empty()) run.emulation = t->second.emulation;
      }
      auto [m, first] = marks[f].try_emplace(at->second);
      if (first) m->second.measured = false;
      m->second.Merge(run);
      if (run.Comparable()) values[f][at->second].push_back(r[key::kValue].get<double>());
    }
  }
  std::vector<std::vector<TestEnd>> ends;
  for (const auto& file : files) ends.push_back(TestEnds(file));
  for (size_t i = 0; i < items.size(); ++i) {
    ComparedItem& item = items[i];
    for (size_t f = 0; f < files.size(); ++f) {
      const auto v = values[f].find(i);
      item.files.push_back(v == values[f].end() ? std::nullopt : std::optional(Summarize(v->second)));
      const auto m = marks[f].find(i);
      item.marks.push_back(m == marks[f].end() ? std::nullopt : std::optional(m->second));
      const auto end = std::find_if(ends[f].begin(), ends[f].end(),
                                    [&](const TestEnd& e) { return e.group == item.group && e.test == item.test; });
      item.ends.push_back(item.marks[f] || end == ends[f].end() ? std::nullopt : std::optional(*end));
    }
    const auto& first = item.files[0];
    for (size_t f = 0; f < files.size(); ++f) {
      const auto& other = item.files[f];
      if (!first || !other || first->mean == 0 || !Measured(item)) {
        item.ratios.push_back(std::nullopt);
        item.flagged.push_back(false);
        continue;
      }
      const double ratio = other->mean / first->mean;
      const bool repeated = first->runs > 1 || other->runs > 1;
      const double spread = (repeated ? std::max(RelativeRange(*first), RelativeRange(*other)) : kDefaultSpread) +
                            CountShare(item.marks[0]) + CountShare(item.marks[f]);
      item.ratios.push_back(ratio);
      item.flagged.push_back(f > 0 && std::fabs(ratio - 1) > spread);
    }
  }
  return items;
}

std::string CompareTable(const std::vector<ComparedItem>& items, const std::vector<SavedResults>& files,
                         const ShellTexts& texts) {
  std::string out;
  for (size_t f = 0; f < files.size(); ++f)
    out += FileLabel(f) + " " + files[f].path + "  (" + files[f].profile() + ", " + files[f].mode() + ", " +
           files[f].start() + ")\n";
  out += '\n';
  std::vector<std::string> names{texts.Get(text::kName)};
  for (const auto& item : items) names.push_back(item.name);
  const size_t name_width = NameColumnWidth(names, 32);
  // Each column as wide as its widest cell: a 20-digit value keeps the ratio beside it.
  std::vector<std::vector<std::string>> cells(items.size()), ratios(items.size());
  std::vector<size_t> widths(files.size(), 13), ratio_widths(files.size(), std::max<size_t>(7, TextWidth(texts.Get(text::kRatio))));
  for (size_t i = 0; i < items.size(); ++i)
    for (size_t f = 0; f < files.size(); ++f) {
      cells[i].push_back(FigureCell(items[i], f, texts));
      ratios[i].push_back(items[i].ratios[f] ? RatioText(*items[i].ratios[f]) : "-");
      widths[f] = std::max(widths[f], TextWidth(cells[i][f]));
      ratio_widths[f] = std::max(ratio_widths[f], TextWidth(ratios[i][f]));
    }
  out += Column(texts.Get(text::kResult), 9, false);
  AddCells(out, {Column(texts.Get(text::kName), name_width, false)});
  for (size_t f = 0; f < files.size(); ++f) {
    AddCells(out, {Column(FileLabel(f), widths[f], true)});
    if (f > 0) AddCells(out, {Column(texts.Get(text::kRatio), ratio_widths[f], true), ""});
  }
  AddCells(out, {"", texts.Get(text::kUnit)}) += '\n';
  bool any_flag = false;
  for (size_t i = 0; i < items.size(); ++i) {
    const ComparedItem& item = items[i];
    out += Column(ItemLabel(item.group, item.id), 9, false);
    AddCells(out, {Column(Cut(item.name, name_width), name_width, false)});
    for (size_t f = 0; f < files.size(); ++f) {
      AddCells(out, {Column(cells[i][f], widths[f], true)});
      if (f > 0) {
        AddCells(out, {Column(ratios[i][f], ratio_widths[f], true)}) += item.flagged[f] ? '*' : ' ';
        any_flag |= item.flagged[f];
      }
    }
    AddCells(out, {"", PlainUnit(item, texts)}) += '\n';
  }
  if (any_flag) out += '\n' + texts.Get(text::kFlagLegend) + '\n';
  if (const std::string notes = ComparisonNotes(items, files, texts); !notes.empty()) out += '\n' + notes;
  return out;
}

}  // namespace vt
