/*
 * Builds the comparison of several hosts as one HTML page in a string, with its styles and SVG
 * charts inside it. FleetReport writes a row of facts per file, then for each module a heading, a
 * chart when something in it was measured, and a table, and ends with the legend and notes that
 * apply. Files and host names must be in the same order, base first, since facts, columns and
 * ratios are matched by index alone.
 */
#include "shell/fleet_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "shell/fleet.h"
#include "shell/html_report.h"
#include "shell/si_format.h"
#include "shell/text_columns.h"
#include "shell/unit_conversion.h"

namespace vt {
namespace {

constexpr int kAxisWidth = 64;    // left of the plot: the ratio ticks and the axis title
constexpr int kPlotHeight = 220;
constexpr int kLabelHeight = 70;  // below the plot: the host names, turned
constexpr int kTop = 12;
const char* const kBase = "#7a7a7a";
const char* const kAbove = "#3b6ea5";  // a module ratio above the base host's
const char* const kBelow = "#d98b2b";

std::string Number(double v, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::string Ratio(double r) { return "\u00D7" + Number(r, "%.3f"); }

std::string Chart(const std::vector<const ComparedItem*>& items, const std::vector<std::string>& hosts,
                  const ShellTexts& texts) {
  const size_t n = hosts.size();
  // The columns share about 880 units but stay between 26 and 64 wide: 10 hosts get 64 each, 20
  // get 44 and 40 get 26, so the drawing widens with many hosts instead of crowding their names.
  const int column = std::clamp(int(880 / std::max<size_t>(n, 1)), 26, 64);
  const int width = kAxisWidth + column * int(n) + 16;
  const int height = kTop + kPlotHeight + kLabelHeight;
  // The axis: powers of two around every ratio shown, log scale.
  double low = 0, high = 0;  // log2
  std::vector<std::optional<double>> module(n);
  // Widens the axis to every usable ratio; both ends start at 0, which keeps ratio 1, the foot of
  // the bars, in range. A geometric mean lies between the smallest and largest ratio, so the
  // module's own needs no check.
  for (size_t f = 0; f < n; ++f) {
    module[f] = ModuleRatio(items, f);
    for (const ComparedItem* item : items)
      if (Measured(*item) && f < item->ratios.size() && item->ratios[f] && *item->ratios[f] > 0) {
        low = std::min(low, std::log2(*item->ratios[f]));
        high = std::max(high, std::log2(*item->ratios[f]));
      }
  }
  // Rounds the ends outward to whole powers, and moves an end that is already whole one further to
  // leave a margin: a lowest ratio of 0.5 is -1 and becomes -2, while 0.8 is about -0.32 and
  // becomes -1. High thus stays above low and y never divides by zero. The limits of 20 bound the
  // number of grid lines.
  low = std::max(-20.0, std::floor(low) - (std::floor(low) == low ? 1 : 0));
  high = std::min(20.0, std::ceil(high) + (std::ceil(high) == high ? 1 : 0));
  const auto y = [&](double ratio) {
    // A ratio beyond the limits is drawn at the edge. SVG counts y downwards, so high is at the
    // top: with low -1 and high 1, ratio 2 lands at 12, ratio 1 at 122 and ratio 0.5 at 232.
    const double l = std::clamp(std::log2(ratio), low, high);
    return kTop + (high - l) / (high - low) * kPlotHeight;
  };
  std::string svg = "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(width) +
                    " " + std::to_string(height) + "\" width=\"" + std::to_string(width) + "\" height=\"" +
                    std::to_string(height) + "\">\n";
  // Past ten powers of two only every other one gets a line, so the labels do not crowd.
  const int step = int(high - low) > 10 ? 2 : 1;
  for (int e = int(low); e <= int(high); e += step) {
    const double r = std::ldexp(1.0, e);
    const std::string at = Number(y(r), "%.1f");
    svg += "<line x1=\"" + std::to_string(kAxisWidth) + "\" x2=\"" + std::to_string(width - 8) + "\" y1=\"" + at +
           "\" y2=\"" + at + "\" stroke=\"" + (e == 0 ? "#555" : "#ddd") + "\"/>\n";
    svg += "<text x=\"" + std::to_string(kAxisWidth - 4) + "\" y=\"" + Number(y(r) + 4, "%.1f") +
           "\" text-anchor=\"end\" font-size=\"10\">" + (e >= 0 ? Number(r, "%.0f") : "1/" + Number(1 / r, "%.0f")) +
           "</text>\n";
  }
  const double mid = kTop + kPlotHeight / 2.0;
  svg += "<text transform=\"translate(14," + Number(mid, "%.1f") +
         ") rotate(-90)\" text-anchor=\"middle\" font-size=\"11\">" +
         HtmlEscape(texts.Say(text::kRatioTo, hosts[0].c_str()) + " (\u00D7, log)") + "</text>\n";
  for (size_t f = 0; f < n; ++f) {
    const int left = kAxisWidth + int(f) * column;
    const int centre = left + column / 2;
    if (module[f]) {
      // The bar runs between the module's ratio and the level of 1, so it rises for a ratio above
      // 1 and hangs for one below; min and max order the ends because a rect takes no negative
      // height.
      const double top = std::min(y(*module[f]), y(1)), bottom = std::max(y(*module[f]), y(1));
      const char* colour = f == 0 ? kBase : *module[f] >= 1 ? kAbove : kBelow;
      // A fifth of the column stays free on either side, 12 of 64, which leaves a bar of 40. The
      // height is at least 2 so that a ratio of 1 still shows.
      svg += "<rect class=\"bar\" x=\"" + std::to_string(left + column / 5) + "\" y=\"" + Number(top, "%.1f") +
             "\" width=\"" + std::to_string(column - 2 * (column / 5)) + "\" height=\"" +
             Number(std::max(2.0, bottom - top), "%.1f") + "\" fill=\"" + colour + "\"><title>" +
             HtmlEscape(hosts[f] + " " + Ratio(*module[f])) + "</title></rect>\n";
    }
    // Dots come after the bar because SVG paints later shapes on top; being translucent, they
    // darken where items share a ratio. The filter matches ModuleRatio's, so they are the ratios
    // the bar averages.
    for (const ComparedItem* item : items) {
      if (!Measured(*item) || !item->ratios[f] || *item->ratios[f] <= 0) continue;
      svg += "<circle cx=\"" + std::to_string(centre) + "\" cy=\"" + Number(y(*item->ratios[f]), "%.1f") +
             "\" r=\"2.5\" fill=\"#222\" fill-opacity=\"0.45\"><title>" +
             HtmlEscape(hosts[f] + ", " + item->name + ": " + Ratio(*item->ratios[f])) + "</title></circle>\n";
    }
    // Anchored at its end and turned, the name runs up from the lower left and stops under its
    // column.
    svg += "<text transform=\"translate(" + std::to_string(centre + 4) + "," +
           std::to_string(kTop + kPlotHeight + 8) + ") rotate(-55)\" text-anchor=\"end\" font-size=\"11\">" +
           HtmlEscape(hosts[f]) + "</text>\n";
  }
  svg += "<line x1=\"" + std::to_string(kAxisWidth) + "\" x2=\"" + std::to_string(kAxisWidth) + "\" y1=\"" +
         std::to_string(kTop) + "\" y2=\"" + std::to_string(kTop + kPlotHeight) + "\" stroke=\"#555\"/>\n";
  return svg + "</svg>\n";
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
    // The plain unit stays when no value in the row takes an SI scale.
    std::string unit = PlainUnit(*item, texts);
    for (size_t f = 0; f < hosts.size(); ++f) {
      const auto& s = item->files[f];
      if (!s) {
        html += "<td class=\"num\">-</td>";
        continue;
      }
      const ReadableValue r = ReadableMean(*item, s->mean, texts);
      if (!scale) {
        scale = ItemSiScale(r.number, r.unit, item->unit_string, item->id);
        if (scale) unit = scale->unit;
      }
      html += "<td class=\"num\">" + HtmlEscape(scale ? SiNumber(r.number, *scale) : r.value) +
              (item->Coarse(f) ? "~" : "");
      // The base is what the others are divided by, so its own cell shows no ratio.
      if (f > 0 && Measured(*item) && item->ratios[f])
        html += std::string("<br><span class=\"ratio") + (item->flagged[f] ? " flag" : "") + "\">" +
                HtmlEscape(Ratio(*item->ratios[f])) + (item->flagged[f] ? " *" : "") + "</span>";
      html += "</td>";
    }
    html += "<td>" + HtmlEscape(unit) + "</td></tr>\n";
  }
  return html + "</table></div>\n";
}

// A host fact that is missing or of the wrong type gives an empty text instead of an exception, so
// a file that names no host still gets its row.
std::string HostFacts(const SavedResults& f, const std::string& name) {
  const auto& meta = f.doc["metadata"];
  const auto& host = meta.is_object() && meta.contains("host") ? meta["host"] : nlohmann::json::object();
  const auto text = [&](const char* key) {
    return host.is_object() && host.contains(key) && host[key].is_string() ? host[key].get<std::string>() : "";
  };
  const auto count = [&](const char* key) -> std::optional<uint64_t> {
    if (host.is_object() && host.contains(key) && host[key].is_number_unsigned()) return host[key].get<uint64_t>();
    return std::nullopt;
  };
  std::string processor = text("processor"), memory;
  if (const auto cores = count("cores")) processor += " \u00D7 " + std::to_string(*cores);
  // Dividing by 1024 twice turns kilobytes into GiB: 16777216 prints as 16.0 GiB.
  if (const auto kb = count("memory_kb")) memory = Number(double(*kb) / 1048576.0, "%.1f") + " GiB";
  return "<tr><td>" + HtmlEscape(name) + "<br><span class=\"ratio\">" + HtmlEscape(text("kernel")) +
         "</span></td><td>" + HtmlEscape(processor) + "</td><td class=\"num\">" + HtmlEscape(memory) + "</td><td>" +
         HtmlEscape(f.profile() + ", " + f.mode()) + "</td><td>" + HtmlEscape(f.start()) + "</td><td>" +
         HtmlEscape(std::filesystem::path(f.path).filename().string()) + "</td></tr>\n";
}

}  // namespace

std::string FleetReport(const std::vector<ComparedItem>& items, const std::vector<SavedResults>& files,
                        const std::vector<std::string>& hosts, const ShellTexts& texts) {
  const std::string title = texts.Get(text::kComparisonTitle);
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title) +
      "</title>\n<style>body{font-family:sans-serif;margin:24px;color:#222}table{border-collapse:collapse;"
      "margin:8px 0 16px}td,th{border:1px solid #ccc;padding:2px 8px;font-size:12px;vertical-align:top}"
      "td.num{text-align:right;font-family:monospace;white-space:nowrap}.ratio{color:#666}.flag{background:#fde2c8}"
      "h2{margin-top:32px}div.wide{overflow-x:auto}svg.chart{display:block;max-width:100%;height:auto}</style></head><body>\n<h1>" +
      HtmlEscape(title) + "</h1>\n<table>\n<tr><th>" + HtmlEscape(texts.Get(text::kHost)) + "</th><th>" +
      HtmlEscape(texts.Get(text::kProcessor)) + "</th><th>" + HtmlEscape(texts.Get(text::kMemory)) + "</th><th>" +
      HtmlEscape(texts.Get(text::kProfile)) +
      "</th><th>" + HtmlEscape(texts.Get(text::kStarted)) + "</th><th>" + HtmlEscape(texts.Get(text::kFile)) +
      "</th></tr>\n";
  for (size_t f = 0; f < files.size(); ++f) html += HostFacts(files[f], hosts[f]);
  html += "</table>\n";
  for (const auto& m : ByModule(items)) {
    // A module of addresses only (no measurement) gets no chart.
    const bool measured = std::any_of(m.items.begin(), m.items.end(), [](const ComparedItem* i) { return Measured(*i); });
    html += "<h2>" + HtmlEscape(m.group) + "</h2>\n" + (measured ? Chart(m.items, hosts, texts) : "") +
            Table(m.items, hosts, texts);
  }
  // The legend explains the flag marks, so it is left out when nothing is flagged.
  if (AnyFlagged(items)) html += "<p>" + HtmlEscape(texts.Get(text::kFlagLegend)) + "</p>\n";
  if (const std::string notes = LeftOutNotes(items, texts, hosts); !notes.empty())
    html += "<pre class=\"notes\">" + HtmlEscape(notes) + "</pre>\n";
  return html + "</body></html>\n";
}

}  // namespace vt
