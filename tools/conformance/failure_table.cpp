#include "tools/conformance/failure_table.h"

#include <algorithm>
#include <sstream>

#include "tools/conformance/single_step_runner.h"

namespace vt::conformance {
namespace {

// Kinds of failure shown per form and class; the rest share one row.
constexpr size_t kRowsPerClass = 5;

// Table cells hold no pipes or line breaks.
std::string Cell(std::string s) {
  for (char& c : s)
    if (c == '|' || c == '\n') c = ' ';
  return s;
}

}  // namespace

void FailureTable::Add(Suite suite, const std::vector<FormResult>& results) {
  auto& rows = rows_[SuiteName(suite)];
  for (const FormResult& r : results) {
    for (const auto& [key, g] : r.failures) {
      const size_t colon = key.find(": ");
      Row& row = rows[{r.form, key.substr(0, colon)}][key.substr(colon + 2)];
      (r.engine == cpu::Engine::kInterpreter ? row.interpreter : row.translator) = g.count;
      row.flags |= g.flags;
      if (row.example.empty() && !g.examples.empty()) row.example = g.examples[0];
    }
    auto it = r.by_class.find(kNormalClass);
    if (it == r.by_class.end()) continue;
    auto& total = normal_totals_[std::string(SuiteName(suite)) + " " + cpu::EngineName(r.engine)];
    total.first += it->second.passed;
    total.second += it->second.total;
  }
}

std::string FailureTable::Markdown() const {
  std::ostringstream md;
  md << "# Conformance failures\n\n"
     << "Failing tests per form (the suite's file), class (`normal`: documented, counted) and kind of failure:\n"
     << "how the run ended (`fault N`: the engine stopped at exception N; `host INT`: an interrupt went to a\n"
     << "host service) or what differs. `[chip: exception N]`: the chip raised exception N. Examples are\n"
     << "`name [bytes] at CS:IP: what expected/got`.\n\n";
  for (const auto& [name, total] : normal_totals_)
    md << "- " << name << ": " << total.first << "/" << total.second << " documented tests pass\n";
  for (const auto& [suite, groups] : rows_) {
    md << "\n## " << suite << "\n\n"
       << "| Form | Class | How it ends, what differs | Interpreter | Translator | Example (expected/got) |\n"
       << "|---|---|---|---|---|---|\n";
    for (const auto& [form_class, kinds] : groups) {
      std::vector<std::pair<std::string, Row>> sorted(kinds.begin(), kinds.end());
      std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return std::max(a.second.interpreter, a.second.translator) > std::max(b.second.interpreter, b.second.translator);
      });
      Row rest;
      size_t rest_kinds = 0;
      for (size_t i = 0; i < sorted.size(); ++i) {
        const auto& [kind, row] = sorted[i];
        if (i >= kRowsPerClass) {
          rest.interpreter += row.interpreter, rest.translator += row.translator, ++rest_kinds;
          continue;
        }
        std::string what = kind;
        if (row.flags) what += " (" + FlagNames(row.flags) + ")";
        md << "| " << form_class.first << " | " << form_class.second << " | " << Cell(what) << " | "
           << row.interpreter << " | " << row.translator << " | " << Cell(row.example) << " |\n";
      }
      if (rest_kinds)
        md << "| " << form_class.first << " | " << form_class.second << " | " << rest_kinds << " other kinds | "
           << rest.interpreter << " | " << rest.translator << " | |\n";
    }
  }
  return md.str();
}

}  // namespace vt::conformance
