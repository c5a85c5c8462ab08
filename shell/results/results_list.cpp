#include "shell/results/results_list.h"

#include <filesystem>

#include "shell/report/text_columns.h"
#include "shell/results/result_file_keys.h"
#include "shell/results/result_store.h"
#include "shell/terminal/printable_text.h"

namespace vt {

namespace key = result_key;

namespace {

constexpr struct {
  OutcomeKind kind;
  uint16_t text;
} kCounted[] = {
    {OutcomeKind::kProduced, text::kProducedCount}, {OutcomeKind::kNotApplicable, text::kNotApplicableCount},
    {OutcomeKind::kReserved, text::kReservedCount}, {OutcomeKind::kFailed, text::kFailedCount},
    {OutcomeKind::kCancelled, text::kCancelledCount},
};

// A test's outcome as its file says it; a file of before outcomes were written has only
// whether the test produced its results, and whether it was cancelled.
OutcomeKind OutcomeOf(const nlohmann::json& test) {
  if (!test.is_object()) return OutcomeKind::kFailed;
  if (const auto o = test.find(key::kOutcome); o != test.end() && o->is_string())
    for (const auto& c : kCounted)
      if (*o == TestOutcome::Name(c.kind)) return c.kind;
  if (test.value(key::kSucceeded, false)) return OutcomeKind::kProduced;
  return test.value(key::kCancelled, false) ? OutcomeKind::kCancelled : OutcomeKind::kFailed;
}

}  // namespace

std::string OutcomeCounts(const nlohmann::json& tests, const ShellTexts& texts) {
  size_t counts[std::size(kCounted)] = {};
  if (tests.is_array())
    for (const auto& t : tests)
      for (size_t k = 0; k < std::size(kCounted); ++k) counts[k] += OutcomeOf(t) == kCounted[k].kind;
  std::string out;
  for (size_t k = 0; k < std::size(kCounted); ++k)
    if (counts[k]) out += (out.empty() ? "" : ", ") + texts.Say(kCounted[k].text, int16_t(counts[k]));
  return out;
}

std::string ResultsList(const std::vector<SavedResults>& files, const ShellTexts& texts) {
  // Texts of the files are shown escaped and cut: they may hold anything.
  std::vector<std::string> names{texts.Get(text::kFile)};
  for (const auto& f : files) names.push_back(PrintableText(std::filesystem::path(f.path).filename().string(), 200));
  const size_t file_width = NameColumnWidth(names, 4, 64);
  std::string out = Column(texts.Get(text::kStarted), 25) + " " + Column(texts.Get(text::kProfile), 16) + " " +
                    Column(texts.Get(text::kMode), 6) + " " + Column(texts.Get(text::kRuns), 5, true) + "  " +
                    Column(texts.Get(text::kFile), file_width) + "  " + texts.Get(text::kOutcomes) + "\n";
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& f = files[i];
    const auto& meta = f.doc[key::kMetadata];
    const int runs = meta.is_object() ? meta.value(key::kRuns, 1) : 1;
    out += Column(PrintableText(f.start(), 25), 25) + " " + Column(PrintableText(f.profile(), 40), 16) + " " +
           Column(PrintableText(f.mode(), 12), 6) + " " + Column(std::to_string(runs), 5, true) + "  " +
           Column(names[i + 1], file_width) + "  " + OutcomeCounts(f.doc[key::kTests], texts) + "\n";
  }
  return out;
}

}  // namespace vt
