#include "shell/report/fleet_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "shell/report/fleet.h"
#include "shell/report/html_report.h"
#include "shell/report/si_format.h"
#include "shell/report/text_columns.h"
#include "shell/results/result_file_keys.h"
#include "shell/results/unit_conversion.h"

namespace vt {

namespace key = result_key;

namespace {

constexpr int kAxisWidth = 64;    // left of the plot: the ratio ticks and the axis title
constexpr int kPlotHeight = 240;
constexpr int kLabelHeight = 70;  // below the plot: the host names, turned
constexpr int kTop = 16;          // above the plot: room for the value over the highest bar
constexpr int kPlotWidth = 640;   // the hosts' columns: the chart fits a printed page unscaled
const char* const kBase = "#7a7a7a";
const char* const kAbove = "#3b6ea5";  // a module ratio above the base host's
const char* const kBelow = "#d98b2b";

std::string Number(double v, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::string Ratio(double r) { return "\u00D7" + RatioText(r); }

// A host's ratios in one module: the geometric mean and the items' lowest and highest.
struct HostSpread {
  std::optional<double> mean;
  double lowest = 0, highest = 0;
};

std::vector<HostSpread> Spreads(const std::vector<const ComparedItem*>& items, size_t hosts) {
  std::vector<HostSpread> spreads(hosts);
  for (size_t f = 0; f < hosts; ++f) {
    spreads[f].mean = ModuleRatio(items, f);
    bool any = false;
    for (const ComparedItem* item : items) {
      if (!Measured(*item) || f >= item->ratios.size() || !item->ratios[f] || *item->ratios[f] <= 0) continue;
      const double r = *item->ratios[f];
      spreads[f].lowest = any ? std::min(spreads[f].lowest, r) : r;
      spreads[f].highest = any ? std::max(spreads[f].highest, r) : r;
      any = true;
    }
  }
  return spreads;
}

std::string TickLabel(double r, int decimals) {
  if (decimals > 0) return Number(r, decimals == 1 ? "%.1f" : "%.2f");
  return r >= 1 ? Number(r, "%.0f") : "1/" + Number(1 / r, "%.0f");
}

std::string Chart(const std::vector<const ComparedItem*>& items, const std::vector<std::string>& hosts,
                  const ShellTexts& texts) {
  const size_t n = hosts.size();
  const int column = std::clamp(int(kPlotWidth / std::max<size_t>(n, 1)), 30, 64);
  const int width = kAxisWidth + column * int(n) + 16;
  const int height = kTop + kPlotHeight + kLabelHeight;
  const std::vector<HostSpread> spreads = Spreads(items, n);
  double lowest = 1, highest = 1;
  for (const auto& s : spreads)
    if (s.mean) {
      lowest = std::min({lowest, s.lowest, *s.mean});
      highest = std::max({highest, s.highest, *s.mean});
    }
  const RatioAxis axis = ScaleRatioAxis(lowest, highest);
  const double log_low = std::log(axis.low), log_high = std::log(axis.high);
  const auto y = [&](double ratio) {
    const double l = std::clamp(std::log(ratio), log_low, log_high);
    return kTop + (log_high - l) / (log_high - log_low) * kPlotHeight;
  };
  std::string svg = "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(width) +
                    " " + std::to_string(height) + "\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\">\n";
  for (double r : axis.ticks) {
    const std::string at = Number(y(r), "%.1f");
    svg += "<line x1=\"" + std::to_string(kAxisWidth) + "\" x2=\"" + std::to_string(width - 8) + "\" y1=\"" + at +
           "\" y2=\"" + at + "\" stroke=\"" + (std::fabs(r - 1) < 1e-9 ? "#555" : "#ddd") + "\"/>\n";
    svg += "<text class=\"tick\" x=\"" + std::to_string(kAxisWidth - 4) + "\" y=\"" + Number(y(r) + 4, "%.1f") +
           "\" text-anchor=\"end\" font-size=\"10\">" + TickLabel(r, axis.decimals) + "</text>\n";
  }
  const double mid = kTop + kPlotHeight / 2.0;
  svg += "<text transform=\"translate(14," + Number(mid, "%.1f") +
         ") rotate(-90)\" text-anchor=\"middle\" font-size=\"11\">" +
         HtmlEscape(texts.Say(text::kRatioTo, hosts[0].c_str()) + " (\u00D7, log)") + "</text>\n";
  for (size_t f = 0; f < n; ++f) {
    const int left = kAxisWidth + int(f) * column;
    const int centre = left + column / 2;
    const HostSpread& s = spreads[f];
    if (s.mean) {
      const double top = std::min(y(*s.mean), y(1)), bottom = std::max(y(*s.mean), y(1));
      const char* colour = f == 0 ? kBase : *s.mean >= 1 ? kAbove : kBelow;
      const int bar_left = left + column / 5, bar_width = column - 2 * (column / 5) - 4;
      svg += "<rect class=\"bar\" x=\"" + std::to_string(bar_left) + "\" y=\"" + Number(top, "%.1f") + "\" width=\"" +
             std::to_string(bar_width) + "\" height=\"" + Number(std::max(2.0, bottom - top), "%.1f") + "\" fill=\"" +
             colour + "\"><title>" + HtmlEscape(hosts[f] + " " + Ratio(*s.mean)) + "</title></rect>\n";
      // The spread of the items: a line from the lowest to the highest, right of the bar.
      const std::string x = std::to_string(bar_left + bar_width + 3);
      svg += "<line class=\"spread\" x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + Number(y(s.highest), "%.1f") +
             "\" y2=\"" + Number(y(s.lowest), "%.1f") + "\" stroke=\"#222\" stroke-width=\"1.5\"/>\n";
      // The value over the bar's end away from 1 (under it when below).
      const double at = *s.mean >= 1 ? std::min(top, y(s.highest)) - 4 : std::max(bottom, y(s.lowest)) + 11;
      svg += "<text class=\"value\" x=\"" + std::to_string(centre) + "\" y=\"" + Number(at, "%.1f") +
             "\" text-anchor=\"middle\" font-size=\"9\">" + RatioText(*s.mean) + "</text>\n";
    }
    for (const ComparedItem* item : items) {
      if (!Measured(*item) || !item->ratios[f] || *item->ratios[f] <= 0) continue;
      svg += "<circle cx=\"" + std::to_string(centre - 2) + "\" cy=\"" + Number(y(*item->ratios[f]), "%.1f") +
             "\" r=\"2.5\" fill=\"#222\" fill-opacity=\"0.45\"><title>" +
             HtmlEscape(hosts[f] + ", " + item->name + ": " + Ratio(*item->ratios[f])) + "</title></circle>\n";
    }
    svg += "<text transform=\"translate(" + std::to_string(centre + 4) + "," +
           std::to_string(kTop + kPlotHeight + 8) + ") rotate(-55)\" text-anchor=\"end\" font-size=\"11\">" +
           HtmlEscape(hosts[f]) + "</text>\n";
  }
  svg += "<line x1=\"" + std::to_string(kAxisWidth) + "\" x2=\"" + std::to_string(kAxisWidth) + "\" y1=\"" +
         std::to_string(kTop) + "\" y2=\"" + std::to_string(kTop + kPlotHeight) + "\" stroke=\"#555\"/>\n";
  return svg + "</svg>\n";
}

// Under a chart: each host's mean ratio and the lowest and highest of its items.
std::string SpreadTable(const std::vector<const ComparedItem*>& items, const std::vector<std::string>& hosts,
                        const ShellTexts& texts) {
  const std::vector<HostSpread> spreads = Spreads(items, hosts.size());
  std::string html = "<div class=\"wide\"><table class=\"spread\">\n<tr><th>" +
                     HtmlEscape(texts.Say(text::kRatioTo, hosts[0].c_str())) + "</th>";
  for (const auto& h : hosts) html += "<th>" + HtmlEscape(h) + "</th>";
  html += "</tr>\n";
  const struct {
    uint16_t label;
    double HostSpread::*value;  // none: the mean
  } rows[] = {{text::kMean, nullptr}, {text::kMinimum, &HostSpread::lowest}, {text::kMaximum, &HostSpread::highest}};
  for (const auto& row : rows) {
    html += "<tr><td>" + HtmlEscape(texts.Get(row.label)) + "</td>";
    for (const auto& s : spreads) {
      const std::string cell = !s.mean ? "-" : RatioText(row.value ? s.*row.value : *s.mean);
      html += "<td class=\"num\">" + cell + "</td>";
    }
    html += "</tr>\n";
  }
  return html + "</table></div>\n";
}

std::string Table(const std::vector<const ComparedItem*>& items, const std::vector<std::string>& hosts,
                  const ShellTexts& texts) {
  std::string html = "<div class=\"wide\"><table>\n<tr><th>" + HtmlEscape(texts.Get(text::kResult)) + "</th><th>" +
                     HtmlEscape(texts.Get(text::kName)) + "</th>";
  for (const auto& h : hosts) html += "<th>" + HtmlEscape(h) + "</th>";
  html += "<th>" + HtmlEscape(texts.Get(text::kUnit)) + "</th></tr>\n";
  for (const ComparedItem* item : items) {
    html += "<tr><td>" + HtmlEscape(ItemLabel(item->group, item->id)) + "</td><td>" + HtmlEscape(item->name) + "</td>";
    std::optional<SiScale> scale;
    std::string unit = PlainUnit(*item, texts);
    for (size_t f = 0; f < hosts.size(); ++f) {
      const auto& s = item->files[f];
      if (!s) {
        html += "<td class=\"num\">" + HtmlEscape(FigureCell(*item, f, texts)) + "</td>";
        continue;
      }
      const ReadableValue r = ReadableMean(*item, s->mean, texts);
      if (!scale) {
        scale = ItemSiScale(r.number, r.unit, item->unit_string, item->id, UnitSymbols::Of(texts));
        if (scale) unit = scale->unit;
      }
      html += "<td class=\"num\">" + HtmlEscape(scale ? SiNumber(r.number, *scale) : r.value) +
              (item->Coarse(f) ? "~" : "");
      if (f > 0 && Measured(*item) && item->ratios[f])
        html += std::string("<br><span class=\"ratio") + (item->flagged[f] ? " flag" : "") + "\">" +
                HtmlEscape(Ratio(*item->ratios[f])) + (item->flagged[f] ? " *" : "") + "</span>";
      html += "</td>";
    }
    html += "<td>" + HtmlEscape(unit) + "</td></tr>\n";
  }
  return html + "</table></div>\n";
}

std::string HostFacts(const SavedResults& f, const std::string& name) {
  const auto& meta = f.doc[key::kMetadata];
  const auto& host = meta.is_object() && meta.contains(key::kHost) ? meta[key::kHost] : nlohmann::json::object();
  const auto text = [&](const char* key) {
    return host.is_object() && host.contains(key) && host[key].is_string() ? host[key].get<std::string>() : "";
  };
  const auto count = [&](const char* key) -> std::optional<uint64_t> {
    if (host.is_object() && host.contains(key) && host[key].is_number_unsigned()) return host[key].get<uint64_t>();
    return std::nullopt;
  };
  std::string processor = text(key::kHostProcessor), memory;
  if (const auto cores = count(key::kHostCores)) processor += " \u00D7 " + std::to_string(*cores);
  if (const auto kb = count(key::kHostMemoryKb)) memory = Number(double(*kb) / 1048576.0, "%.1f") + " GiB";
  return "<tr><td>" + HtmlEscape(name) + "<br><span class=\"ratio\">" + HtmlEscape(text(key::kHostKernel)) +
         "</span></td><td>" + HtmlEscape(processor) + "</td><td class=\"num\">" + HtmlEscape(memory) + "</td><td>" +
         HtmlEscape(f.profile() + ", " + f.mode()) + "</td><td>" + HtmlEscape(f.start()) + "</td><td>" +
         HtmlEscape(std::filesystem::path(f.path).filename().string()) + "</td></tr>\n";
}

// What the bars, dots, line and colours mean.
std::string Legend(const std::string& base, const ShellTexts& texts) {
  const auto swatch = [](const char* colour) {
    return std::string("<span class=\"swatch\" style=\"background:") + colour + "\"></span>";
  };
  return "<p class=\"legend\">" + swatch(kAbove) + swatch(kBelow) + swatch(kBase) + " " +
         HtmlEscape(texts.Say(text::kBarLegend, base.c_str())) + "<br>" + HtmlEscape(texts.Get(text::kDotsLegend)) +
         "<br>" + HtmlEscape(texts.Say(text::kColourLegend, base.c_str(), base.c_str())) + "</p>\n";
}

}  // namespace

RatioAxis ScaleRatioAxis(double lowest, double highest) {
  lowest = std::clamp(std::min(lowest, 1.0), 1e-6, 1.0);
  highest = std::clamp(std::max(highest, 1.0), 1.0, 1e6);
  // A margin of 8 % of the span (on the log scale) each side, at least 2 %.
  const double margin = std::max(std::pow(highest / lowest, 0.08), 1.02);
  RatioAxis axis;
  axis.low = lowest / margin;
  axis.high = highest * margin;
  if (highest / lowest > 4) {
    // Wide: powers of two, every second one past ten.
    const int low = int(std::ceil(std::log2(axis.low))), high = int(std::floor(std::log2(axis.high)));
    const int step = high - low > 10 ? 2 : 1;
    for (int e = 0; e >= low; e -= step) axis.ticks.insert(axis.ticks.begin(), std::ldexp(1.0, e));
    for (int e = step; e <= high; e += step) axis.ticks.push_back(std::ldexp(1.0, e));
    return axis;
  }
  // Narrow: the roundest step that gives at most eight ticks.
  static constexpr struct {
    double step;
    int decimals;
  } kSteps[] = {{0.01, 2}, {0.02, 2}, {0.05, 2}, {0.1, 1}, {0.2, 1}, {0.25, 2}, {0.5, 1}};
  for (const auto& s : kSteps) {
    if ((axis.high - axis.low) / s.step > 8 && s.step < 0.5) continue;
    axis.decimals = s.decimals;
    for (long k = long(std::ceil(axis.low / s.step - 1e-9)); k * s.step <= axis.high + 1e-9; ++k)
      axis.ticks.push_back(double(k) * s.step);
    break;
  }
  return axis;
}

std::string FleetReport(const std::vector<ComparedItem>& items, const std::vector<SavedResults>& files,
                        const std::vector<std::string>& hosts, const ShellTexts& texts) {
  const std::string title = texts.Get(text::kComparisonTitle);
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title) +
      "</title>\n<style>body{font-family:sans-serif;margin:24px;color:#222}table{border-collapse:collapse;"
      "margin:8px 0 16px}td,th{border:1px solid #ccc;padding:2px 8px;font-size:12px;vertical-align:top}"
      "td.num{text-align:right;font-family:monospace;white-space:nowrap}.ratio{color:#666}.flag{background:#fde2c8}"
      "h2{margin-top:32px}div.wide{overflow-x:auto}svg.chart{display:block;max-width:100%;height:auto}"
      ".legend{font-size:12px;line-height:1.5}.swatch{display:inline-block;width:10px;height:10px;margin-right:2px}"
      "table.spread td,table.spread th{font-size:9px;padding:1px 2px}@media print{body{margin:0}div.wide{overflow:visible}}</style></head><body>\n<h1>" +
      HtmlEscape(title) + "</h1>\n<table>\n<tr><th>" + HtmlEscape(texts.Get(text::kHost)) + "</th><th>" +
      HtmlEscape(texts.Get(text::kProcessor)) + "</th><th>" + HtmlEscape(texts.Get(text::kMemory)) + "</th><th>" +
      HtmlEscape(texts.Get(text::kProfile)) +
      "</th><th>" + HtmlEscape(texts.Get(text::kStarted)) + "</th><th>" + HtmlEscape(texts.Get(text::kFile)) +
      "</th></tr>\n";
  for (size_t f = 0; f < files.size(); ++f) html += HostFacts(files[f], hosts[f]);
  html += "</table>\n" + Legend(hosts[0], texts);
  for (const auto& m : ByModule(items)) {
    // A module of addresses only (no measurement) gets no chart.
    const bool measured = std::any_of(m.items.begin(), m.items.end(), [](const ComparedItem* i) { return Measured(*i); });
    html += "<h2>" + HtmlEscape(m.group) + "</h2>\n" +
            (measured ? Chart(m.items, hosts, texts) + SpreadTable(m.items, hosts, texts) : "") +
            Table(m.items, hosts, texts);
  }
  if (AnyFlagged(items)) html += "<p>" + HtmlEscape(texts.Say(text::kHostFlagLegend, hosts[0].c_str())) + "</p>\n";
  if (const std::string notes = ComparisonNotes(items, files, texts, hosts); !notes.empty())
    html += "<pre class=\"notes\">" + HtmlEscape(notes) + "</pre>\n";
  return html + "</body></html>\n";
}

}  // namespace vt
