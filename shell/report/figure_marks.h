#pragma once
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/report/si_format.h"
#include "shell/results/result_store.h"
#include "shell/texts/shell_texts.h"

namespace vt {

// What a figure rests on, as the tables say it: no measurement at all (its interval
// took no count of its clock), coarse (fewer than 100 counts), taken under injected
// faults, timed on memory where storage was meant, or computed by a software emulation
// of the hardware it times.
struct FigureMarks {
  bool measured = true;
  std::string no_figure;  // the module's reason when the value stands for nothing
  std::optional<rt::ResultBasis> basis;  // over repeated runs: the fewest counts
  std::vector<std::string> faults;
  std::string memory_fs;
  bool emulated = false;
  std::string emulation;  // the file's own words on it, if any

  static FigureMarks Of(const ResultItem& item);
  // From an item (or the test of it) in a result file; fields it lacks (older files)
  // mark nothing. `emulated` is true, or a text that says what was emulated.
  static FigureMarks Of(const nlohmann::json& saved);
  // Adds a run of the same item: measured when any run measured, the fewest counts of
  // the runs that did, every fault of any run.
  void Merge(const FigureMarks& run);

  bool Coarse() const { return basis && basis->counts > 0 && basis->counts < ResultItem::kFineCounts; }
  // Fit for ratios and charts: a measurement taken without injected faults.
  bool Comparable() const { return measured && faults.empty(); }
  // The table's note ("" when there is nothing to say).
  std::string Note(const ShellTexts& texts) const;
  // The part of the note that holds for a comparable figure too: timed on memory,
  // emulated ("" when neither).
  std::string RestsOn(const ShellTexts& texts) const;
};

// One count of a clock as a person reads it: "54.9 ms", "838 ns".
std::string Resolution(double seconds, const UnitSymbols& symbols);

}  // namespace vt
