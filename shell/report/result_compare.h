#pragma once
#include <optional>
#include <string>
#include <vector>

#include "shell/report/figure_marks.h"
#include "shell/results/run_statistics.h"
#include "shell/results/saved_results.h"
#include "shell/texts/shell_texts.h"

namespace vt {

// Without repeated runs in either file, a difference counts when it exceeds this.
inline constexpr double kDefaultSpread = 0.05;

// A test of a result file that did not produce its figures there.
struct TestEnd {
  std::string group, test;
  std::string outcome;  // "not applicable", "cancelled", "failed"
  std::string reason;   // why it does not apply, or what went wrong ("" unknown)
};
// The tests of a file that did not apply, were cancelled or failed, each once (the
// first run that did not produce its figures), in the file's order. Reserved tests
// measure nothing anywhere and are left out.
std::vector<TestEnd> TestEnds(const SavedResults& file);

// One result item across several result files.
struct ComparedItem {
  std::string group;  // the module's group ("STREAM", "MEMTIF")
  std::string test, id, name, unit;
  uint32_t unit_string = 0;
  uint16_t divisor = 1;
  std::vector<std::optional<RunStatistics>> files;  // raw values over each file's runs
  std::vector<std::optional<double>> ratios;        // mean ÷ the first file's mean
  std::vector<bool> flagged;                        // beyond the spread of the runs
  // Per file: what its figures rest on. A figure that is no comparable measurement
  // (nothing measured, injected faults) has no statistics, so no ratio and no bar.
  std::vector<std::optional<FigureMarks>> marks;
  // Per file without a figure of the item: how its test ended there, when it did not
  // produce its figures.
  std::vector<std::optional<TestEnd>> ends;
  bool LeftOut(size_t file) const { return marks[file] && !marks[file]->Comparable(); }
  bool Coarse(size_t file) const { return marks[file] && marks[file]->Coarse(); }
};

// The items of each module, in the order the modules first appear.
struct ModuleItems {
  std::string group;
  std::vector<const ComparedItem*> items;
};
std::vector<ModuleItems> ByModule(const std::vector<ComparedItem>& items);
// Whether any file's ratio of any item is flagged beyond the spread.
bool AnyFlagged(const std::vector<ComparedItem>& items);

// Items whose figures are measurements (an address shown in hex is none): the ones a
// ratio and a chart take.
bool Measured(const ComparedItem& item);

// A figure's cell: its plain value, "~" after a coarse one; "(none)" for a figure that
// measured nothing; "n/a", "cancelled" or "failed" when its test did not produce it;
// "-" when the file does not hold it.
std::string FigureCell(const ComparedItem& item, size_t file, const ShellTexts& texts);
// A ratio in at most 7 characters: "1.034", "1.2e+04".
std::string RatioText(double ratio);
// The lines under a comparison: the figures left out of the ratios and why, what the
// figures of a test rest on (memory for storage, an emulation), the tests that did not
// produce their figures and why, and what "~" means; "" when there is nothing to say.
// Files are named by `names` (hosts) when given, else by their number.
std::string ComparisonNotes(const std::vector<ComparedItem>& items, const std::vector<SavedResults>& files,
                            const ShellTexts& texts, const std::vector<std::string>& names = {});

// The items of every file, in the order the files first show them. A file's ratio
// and flag compare its mean with the first file's: flagged when |ratio − 1| is larger
// than the larger relative range ((max − min) ÷ mean) of the two files' repeated runs,
// or than kDefaultSpread when neither file has repeated runs, plus for each coarse
// figure the share one count of its clock can make (1 ÷ (counts − 1)); a figure on one
// count is never flagged. Addresses get no ratio.
std::vector<ComparedItem> CompareResults(const std::vector<SavedResults>& files);

// A mean of raw values as the tables show it, and the item's plain unit.
std::string Plain(const ComparedItem& item, double raw, const ShellTexts& texts);
std::string PlainUnit(const ComparedItem& item, const ShellTexts& texts);

// The side-by-side table `vantor compare` prints.
std::string CompareTable(const std::vector<ComparedItem>& items, const std::vector<SavedResults>& files,
                         const ShellTexts& texts);

}  // namespace vt
