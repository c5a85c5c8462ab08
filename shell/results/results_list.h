#pragma once
#include <string>
#include <vector>

#include "shell/results/saved_results.h"
#include "shell/texts/shell_texts.h"

namespace vt {

// The table `vantor results` prints: each saved file's start, profile, mode, runs and
// name, then how its tests ended, counted by outcome ("48 produced, 30 not applicable").
std::string ResultsList(const std::vector<SavedResults>& files, const ShellTexts& texts);

// How the tests of a result file ended, as the list says it; an outcome no test had is
// left out.
std::string OutcomeCounts(const nlohmann::json& tests, const ShellTexts& texts);

}  // namespace vt
