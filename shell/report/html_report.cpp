#include "shell/report/html_report.h"

#include <cstdio>
#include <filesystem>
#include <map>

namespace vt {
namespace {

constexpr int kLabelWidth = 330;
constexpr int kBarArea = 520;
constexpr int kBarHeight = 12;
constexpr int kItemGap = 8;
constexpr int kAxisHeight = 40;
const char* const kColours[] = {"#3b6ea5", "#d98b2b", "#5a9e4b", "#b54a4a", "#7d5ba6", "#5b9aa6"};

std::string Number(double v, const char* format = "%.1f") {
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::string Colour(size_t file) { return kColours[file % std::size(kColours)]; }

// Below the bars: the axis of their length, a share of each item's largest mean, with
// the units the values are in.
std::string Axis(const std::vector<const ComparedItem*>& items, int top, const ShellTexts& texts) {
  std::string units;
  for (const ComparedItem* item : items) {
    const std::string unit = PlainUnit(*item, texts);
    if (!unit.empty() && (", " + units + ", ").find(", " + unit + ", ") == std::string::npos)
      units += (units.empty() ? "" : ", ") + unit;
  }
  const std::string y = std::to_string(top);
  std::string svg = "<line class=\"axis\" x1=\"" + std::to_string(kLabelWidth) + "\" x2=\"" +
                    std::to_string(kLabelWidth + kBarArea) + "\" y1=\"" + y + "\" y2=\"" + y + "\" stroke=\"#555\"/>\n";
  for (int percent = 0; percent <= 100; percent += 25) {
    const std::string x = std::to_string(kLabelWidth + kBarArea * percent / 100);
    svg += "<line x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + y + "\" y2=\"" + std::to_string(top + 4) +
           "\" stroke=\"#555\"/><text x=\"" + x + "\" y=\"" + std::to_string(top + 15) +
           "\" text-anchor=\"middle\" font-size=\"10\">" + std::to_string(percent) + "%</text>\n";
  }
  return svg + "<text x=\"" + std::to_string(kLabelWidth + kBarArea / 2) + "\" y=\"" + std::to_string(top + 30) +
         "\" text-anchor=\"middle\" font-size=\"11\">" + HtmlEscape(texts.Say(text::kBarAxis, units.c_str())) +
         "</text>\n";
}

std::string Chart(const std::vector<const ComparedItem*>& items, size_t files, const ShellTexts& texts) {
  const int row = int(files) * kBarHeight + kItemGap;
  const int bars = int(items.size()) * row + kItemGap;
  const int height = bars + kAxisHeight;
  const std::string width = std::to_string(kLabelWidth + kBarArea + 150);
  std::string svg = "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + width + " " +
                    std::to_string(height) + "\" width=\"" + width + "\" height=\"" + std::to_string(height) + "\">\n";
  for (size_t i = 0; i < items.size(); ++i) {
    const ComparedItem& item = *items[i];
    const int top = kItemGap + int(i) * row;
    double largest = 0;
    for (const auto& s : item.files)
      if (s && s->mean > largest) largest = s->mean;
    svg += "<text x=\"" + std::to_string(kLabelWidth - 6) + "\" y=\"" + std::to_string(top + row / 2) +
           "\" text-anchor=\"end\" font-size=\"11\">" + HtmlEscape(item.name) + "</text>\n";
    for (size_t f = 0; f < files; ++f) {
      const auto& s = item.files[f];
      if (!s) continue;
      const double width = largest > 0 ? s->mean / largest * kBarArea : 0;
      const int y = top + int(f) * kBarHeight;
      const std::string value = Plain(item, s->mean, texts);
      svg += "<rect class=\"bar\" data-item=\"" + HtmlEscape(item.id) + "\" data-file=\"" + std::to_string(f + 1) +
             "\" data-value=\"" + Number(s->mean, "%.17g") + "\" x=\"" + std::to_string(kLabelWidth) + "\" y=\"" +
             std::to_string(y) + "\" width=\"" + Number(width, "%.2f") + "\" height=\"" +
             std::to_string(kBarHeight - 2) + "\" fill=\"" + Colour(f) + "\"><title>[" + std::to_string(f + 1) + "] " +
             HtmlEscape(value + " " + PlainUnit(item, texts)) + "</title></rect>\n";
      svg += "<text x=\"" + Number(kLabelWidth + width + 4, "%.2f") + "\" y=\"" + std::to_string(y + kBarHeight - 3) +
             "\" font-size=\"10\">" + HtmlEscape(value) + "</text>\n";
    }
  }
  return svg + Axis(items, bars, texts) + "</svg>\n";
}

std::string Table(const std::vector<const ComparedItem*>& items, size_t files, const ShellTexts& texts) {
  std::string html = "<table>\n<tr><th>" + HtmlEscape(texts.Get(text::kResult)) + "</th><th>" +
                     HtmlEscape(texts.Get(text::kName)) + "</th>";
  for (size_t f = 0; f < files; ++f) {
    html += "<th style=\"color:" + Colour(f) + "\">[" + std::to_string(f + 1) + "]</th>";
    if (f > 0) html += "<th>" + HtmlEscape(texts.Get(text::kRatio)) + "</th>";
  }
  html += "<th>" + HtmlEscape(texts.Get(text::kUnit)) + "</th></tr>\n";
  for (const ComparedItem* item : items) {
    html += "<tr><td>" + HtmlEscape(item->id) + "</td><td>" + HtmlEscape(item->name) + "</td>";
    for (size_t f = 0; f < files; ++f) {
      html += "<td class=\"num\">" + HtmlEscape(FigureCell(*item, f, texts)) + "</td>";
      if (f > 0) {
        const auto& r = item->ratios[f];
        html += std::string("<td class=\"num") + (item->flagged[f] ? " flag" : "") + "\">" +
                (r ? RatioText(*r) : "-") + (item->flagged[f] ? " *" : "") + "</td>";
      }
    }
    html += "<td>" + HtmlEscape(PlainUnit(*item, texts)) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HtmlReport(const std::vector<ComparedItem>& items, const std::vector<SavedResults>& files,
                       const ShellTexts& texts) {
  const std::string title = texts.Get(text::kComparisonTitle);
  std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + HtmlEscape(title) +
      "</title>\n<style>body{font-family:sans-serif;margin:24px;color:#222}table{border-collapse:collapse;"
      "margin:8px 0 16px}td,th{border:1px solid #ccc;padding:2px 8px;font-size:12px}td.num{text-align:right;"
      "font-family:monospace}td.flag{background:#fde2c8}h2{margin-top:32px}</style></head><body>\n<h1>" +
      HtmlEscape(title) + "</h1>\n<ul>\n";
  for (size_t f = 0; f < files.size(); ++f)
    html += "<li style=\"color:" + Colour(f) + "\">[" + std::to_string(f + 1) + "] " +
            HtmlEscape(std::filesystem::path(files[f].path).filename().string() + ": " + files[f].profile() + ", " +
                       files[f].mode() + ", " + files[f].start()) +
            "</li>\n";
  html += "</ul>\n";
  for (const auto& m : ByModule(items))
    html += "<h2>" + HtmlEscape(m.group) + "</h2>\n" + Chart(m.items, files.size(), texts) +
            Table(m.items, files.size(), texts);
  if (AnyFlagged(items)) html += "<p>" + HtmlEscape(texts.Get(text::kFlagLegend)) + "</p>\n";
  if (const std::string notes = ComparisonNotes(items, files, texts); !notes.empty())
    html += "<pre class=\"notes\">" + HtmlEscape(notes) + "</pre>\n";
  return html + "</body></html>\n";
}

}  // namespace vt
