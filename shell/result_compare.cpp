#include "shell/result_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "shell/text_columns.h"
#include "shell/unit_conversion.h"

namespace vt {
namespace {

std::string GroupOf(const std::string& id) {
  return id.rfind("KORVA ", 0) == 0 && id.size() >= 12 ? id.substr(6, 6) : id;
}

std::string FileLabel(size_t f) { return '[' + std::to_string(f + 1) + ']'; }

double RelativeRange(const RunStatistics& s) { return s.runs > 1 && s.mean != 0 ? (s.max - s.min) / s.mean : 0; }

}  // namespace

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
  const auto& s = item.files[file];
  if (!s) return "-";
  return Plain(item, s->mean, texts) + (item.Coarse(file) ? "~" : "");
}

std::string LeftOutNotes(const std::vector<ComparedItem>& items, const ShellTexts& texts,
                         const std::vector<std::string>& names) {
  std::string left_out;
  bool coarse = false;
  for (const auto& item : items)
    for (size_t f = 0; f < item.marks.size(); ++f) {
      coarse |= item.Coarse(f);
      if (item.LeftOut(f)) {
        const std::string file = f < names.size() ? names[f] : FileLabel(f);
        left_out += "  " + file + " " + ItemLabel(item.group, item.id) + " " + item.name + ": " +
                    item.marks[f]->Note(texts) + "\n";
      }
    }
  std::string out;
  if (!left_out.empty()) out += texts.Get(text::kLeftOutOfRatios) + "\n" + left_out;
  if (coarse) out += texts.Get(text::kCoarseLegend) + "\n";
  return out;
}

std::vector<ComparedItem> CompareResults(const std::vector<SavedResults>& files) {
  std::vector<ComparedItem> items;
  std::map<std::tuple<std::string, std::string, std::string>, size_t> index;
  std::vector<std::map<size_t, std::vector<double>>> values(files.size());
  std::vector<std::map<size_t, FigureMarks>> marks(files.size());
  for (size_t f = 0; f < files.size(); ++f) {
    for (const auto& r : files[f].doc["results"]) {
      if (!r.is_object() || !r.contains("value") || !r["value"].is_number_unsigned()) continue;
      // Files written before items named their group take it from the id.
      const std::string test = r.value("test", ""), id = r.value("id", ""), group = r.value("group", GroupOf(id));
      auto [at, added] = index.try_emplace({group, test, id}, items.size());
      if (added) {
        ComparedItem item;
        item.group = group;
        item.test = test;
        item.id = id;
        item.name = r.value("name", id);
        item.unit = r.value("unit", "");
        item.unit_string = ParseStringId(r.value("unit_string", ""));
        item.divisor = r.value("divisor", uint16_t(1));
        items.push_back(item);
      }
      const FigureMarks run = FigureMarks::Of(r);
      auto [m, first] = marks[f].try_emplace(at->second);
      if (first) m->second.measured = false;
      m->second.Merge(run);
      if (run.Comparable()) values[f][at->second].push_back(r["value"].get<double>());
    }
  }
  for (size_t i = 0; i < items.size(); ++i) {
    ComparedItem& item = items[i];
    for (size_t f = 0; f < files.size(); ++f) {
      const auto v = values[f].find(i);
      item.files.push_back(v == values[f].end() ? std::nullopt : std::optional(Summarize(v->second)));
      const auto m = marks[f].find(i);
      item.marks.push_back(m == marks[f].end() ? std::nullopt : std::optional(m->second));
    }
    const auto& first = item.files[0];
    for (size_t f = 0; f < files.size(); ++f) {
      const auto& other = item.files[f];
      if (!first || !other || first->mean == 0) {
        item.ratios.push_back(std::nullopt);
        item.flagged.push_back(false);
        continue;
      }
      const double ratio = other->mean / first->mean;
      const bool repeated = first->runs > 1 || other->runs > 1;
      const double spread = repeated ? std::max(RelativeRange(*first), RelativeRange(*other)) : kDefaultSpread;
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
  out += Column(texts.Get(text::kResult), 9, false);
  AddCells(out, {Column(texts.Get(text::kName), name_width, false)});
  for (size_t f = 0; f < files.size(); ++f) {
    AddCells(out, {Column(FileLabel(f), 13, true)});
    if (f > 0) AddCells(out, {Column(texts.Get(text::kRatio), 7, true), ""});
  }
  AddCells(out, {"", texts.Get(text::kUnit)}) += '\n';
  bool any_flag = false;
  for (const auto& item : items) {
    out += Column(ItemLabel(item.group, item.id), 9, false);
    AddCells(out, {Column(Cut(item.name, name_width), name_width, false)});
    for (size_t f = 0; f < files.size(); ++f) {
      AddCells(out, {Column(FigureCell(item, f, texts), 13, true)});
      if (f > 0) {
        char ratio[16] = "-";
        if (item.ratios[f]) std::snprintf(ratio, sizeof ratio, "%.3f", *item.ratios[f]);
        AddCells(out, {Column(ratio, 7, true)}) += item.flagged[f] ? '*' : ' ';
        any_flag |= item.flagged[f];
      }
    }
    AddCells(out, {"", PlainUnit(item, texts)}) += '\n';
  }
  if (any_flag) out += '\n' + texts.Get(text::kFlagLegend) + '\n';
  if (const std::string notes = LeftOutNotes(items, texts); !notes.empty()) out += '\n' + notes;
  return out;
}

}  // namespace vt
