#include "shell/report/fleet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>

#include "shell/report/si_format.h"
#include "shell/report/text_columns.h"
#include "shell/results/result_file_keys.h"
#include "shell/results/result_store.h"
#include "shell/results/unit_conversion.h"
#include "shell/terminal/printable_text.h"

namespace vt {

namespace key = result_key;
namespace fs = std::filesystem;

std::vector<std::string> ResultFilePaths(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) {
    std::error_code ec;
    if (!fs::is_directory(p, ec)) {
      out.push_back(p);
      continue;
    }
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(p, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (it->path().extension() == ".json" && it->is_regular_file(ec)) found.push_back(it->path().string());
    std::sort(found.begin(), found.end());
    // A folder without result files stays, so that the reader names it.
    if (found.empty()) found.push_back(p);
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

std::vector<SavedResults> LoadComparedFiles(const std::vector<std::string>& paths, const ShellTexts& texts) {
  std::vector<SavedResults> files;
  for (const auto& p : ResultFilePaths(paths)) {
    std::error_code ec;
    // ResultFilePaths keeps a folder only when it holds no result file.
    if (fs::is_directory(p, ec)) throw std::runtime_error(texts.Say(text::kNoResultFilesIn, PrintableText(p, kLongestText).c_str()));
    std::string error;
    auto r = LoadResults(p, &error);
    if (!r)
      throw std::runtime_error(texts.Say(text::kNotAResultFile, PrintableText(p, kLongestText).c_str(), PrintableText(error, kLongestText).c_str()));
    MakePrintable(r->doc, kLongestText);
    r->path = PrintableText(r->path, kLongestText);
    files.push_back(std::move(*r));
  }
  return files;
}

namespace {

// The host a file names ("" in files written before they named it).
std::string NamedHost(const SavedResults& f) {
  const auto& meta = f.doc[key::kMetadata];
  if (meta.is_object() && meta.contains(key::kHost) && meta[key::kHost].is_object()) {
    const auto& host = meta[key::kHost];
    if (host.contains(key::kHostName) && host[key::kHostName].is_string())
      return host[key::kHostName].get<std::string>();
  }
  return "";
}

std::string HostOf(const SavedResults& f) {
  const std::string host = NamedHost(f);
  return host.empty() ? fs::path(f.path).stem().string() : host;
}

}  // namespace

std::vector<std::string> HostNames(const std::vector<SavedResults>& files) {
  std::vector<std::string> hosts;
  for (const auto& f : files) hosts.push_back(PrintableText(HostOf(f), kLongestHostName));
  const std::set<std::string> named(hosts.begin(), hosts.end());
  std::set<std::string> taken;
  std::vector<std::string> names;
  for (const auto& host : hosts) {
    std::string name = host;
    for (int n = 2; taken.count(name) || (name != host && named.count(name)); ++n) name = host + "#" + std::to_string(n);
    taken.insert(name);
    names.push_back(name);
  }
  return names;
}

bool SeveralHosts(const std::vector<SavedResults>& files) {
  std::set<std::string> hosts;
  for (const auto& f : files)
    if (const std::string host = NamedHost(f); !host.empty()) hosts.insert(host);
  return hosts.size() > 1;
}

std::optional<std::vector<SavedResults>> BaseFirst(std::vector<SavedResults> files, const std::string& base,
                                                   std::string* error) {
  if (base.empty()) return files;
  const auto names = HostNames(files);
  const auto at = std::find(names.begin(), names.end(), base);
  if (at == names.end()) {
    std::string list;
    for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
    *error = "--base " + base + ": no result file of that host (hosts: " + list + ")";
    return std::nullopt;
  }
  std::rotate(files.begin(), files.begin() + (at - names.begin()), files.begin() + (at - names.begin()) + 1);
  return files;
}

ReadableValue ReadableMean(const ComparedItem& item, double raw, const ShellTexts& texts) {
  return MakeReadable(RoundedRaw(raw), item.unit_string, item.id, item.divisor, item.unit, texts);
}

std::optional<double> ModuleRatio(const std::vector<const ComparedItem*>& items, size_t file) {
  double log_sum = 0;
  int count = 0;
  for (const ComparedItem* item : items) {
    if (!Measured(*item) || file >= item->ratios.size() || !item->ratios[file] || *item->ratios[file] <= 0) continue;
    log_sum += std::log(*item->ratios[file]);
    ++count;
  }
  if (count == 0) return std::nullopt;
  return std::exp(log_sum / count);
}

std::string FleetTable(const std::vector<ComparedItem>& items, const std::vector<SavedResults>& files,
                       const std::vector<std::string>& hosts, const ShellTexts& texts) {
  std::vector<std::string> names{texts.Get(text::kName)};
  for (const auto& item : items) names.push_back(item.name);
  const size_t name_width = NameColumnWidth(names, 24, 40);
  // The cells first: each host's column is as wide as its name and its widest cell.
  std::vector<std::vector<std::string>> values(items.size()), ratios(items.size());
  std::vector<std::string> units;
  std::vector<size_t> widths;
  for (const auto& h : hosts) widths.push_back(std::max<size_t>(8, TextWidth(h)));
  const UnitSymbols symbols = UnitSymbols::Of(texts);
  for (size_t i = 0; i < items.size(); ++i) {
    const ComparedItem& item = items[i];
    // One scale per row: the first host's value (else the row's first) chooses it.
    std::optional<ReadableValue> chooser;
    for (const auto& s : item.files)
      if (s && !chooser) chooser = ReadableMean(item, s->mean, texts);
    const std::optional<SiScale> scale =
        chooser ? ItemSiScale(chooser->number, chooser->unit, item.unit_string, item.id, symbols) : std::nullopt;
    units.push_back(scale ? scale->unit : PlainUnit(item, texts));
    for (size_t f = 0; f < hosts.size(); ++f) {
      std::string cell = FigureCell(item, f, texts);
      if (const auto& s = item.files[f]; s && scale)
        cell = SiNumber(ReadableMean(item, s->mean, texts).number, *scale) + (item.Coarse(f) ? "~" : "");
      values[i].push_back(cell);
      ratios[i].push_back((item.ratios[f] ? RatioText(*item.ratios[f]) : "-") + (item.flagged[f] ? "*" : " "));
      widths[f] = std::max({widths[f], TextWidth(values[i][f]), f > 0 ? TextWidth(ratios[i][f]) : 0});
    }
  }
  const auto head = [&](size_t first) {
    std::string line = Column(texts.Get(text::kResult), 9);
    AddCells(line, {Column(texts.Get(text::kName), name_width)});
    for (size_t f = first; f < hosts.size(); ++f) AddCells(line, {Column(hosts[f], widths[f], true)});
    return line;
  };
  const auto row = [&](const ComparedItem& item) {
    return Column(ItemLabel(item.group, item.id), 9) + " " + Column(Cut(item.name, name_width), name_width);
  };

  std::string out = head(0);
  AddCells(out, {texts.Get(text::kUnit)}) += '\n';
  for (size_t i = 0; i < items.size(); ++i) {
    out += row(items[i]);
    for (size_t f = 0; f < hosts.size(); ++f) AddCells(out, {Column(values[i][f], widths[f], true)});
    AddCells(out, {units[i]}) += '\n';
  }
  if (hosts.size() > 1) {
    out += '\n';
    out.append(texts.Say(text::kRatioTo, hosts[0].c_str())).append(1, '\n').append(head(1)).append(1, '\n');
    for (size_t i = 0; i < items.size(); ++i) {
      if (!Measured(items[i])) continue;
      out += row(items[i]);
      for (size_t f = 1; f < hosts.size(); ++f) AddCells(out, {Column(ratios[i][f], widths[f], true)});
      out += '\n';
    }
    if (AnyFlagged(items)) out += '\n' + texts.Say(text::kHostFlagLegend, hosts[0].c_str()) + '\n';
  }
  if (const std::string notes = ComparisonNotes(items, files, texts, hosts); !notes.empty()) out += '\n' + notes;
  return out;
}

}  // namespace vt
