#pragma once
#include <string>
#include <vector>

#include "shell/report/result_compare.h"

namespace vt {

// One self-contained page (no scripts, nothing fetched) comparing result files: per
// module a table of every item's values in the files with the ratio to the first file,
// and an SVG bar chart with one bar per file and item. A bar's length is the item's
// mean in that file relative to the largest mean of the item over the files; each bar
// names its item, its file and its plain value.
std::string HtmlReport(const std::vector<ComparedItem>& items, const std::vector<SavedResults>& files,
                       const ShellTexts& texts);

// Text made safe for HTML and its attributes.
std::string HtmlEscape(const std::string& text);

}  // namespace vt
