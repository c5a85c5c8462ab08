#pragma once
#include <string>

#include "shell/results/run_record.h"

namespace vt {

// The table at the end of a run: every item with its value in the plain unit beside
// the raw integer (over repeated runs: mean, minimum, maximum and spread) and a note
// where the figure is coarse, no measurement or taken under injected faults; then the
// tests that did not produce their results (not applicable, reserved, failed,
// cancelled) and the summary. `not_run` names the selected modules that could not run
// (not built).
std::string ResultsTable(const RunRecord& record, int runs, const ShellTexts& texts,
                         const std::vector<std::string>& not_run = {});

}  // namespace vt
