#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "shell/run/shell.h"
#include "shell/texts/shell_texts.h"

namespace vt {

// One planned test: which run, which group and its id.
struct PlannedTest {
  int run;
  std::string group;
  std::string id;
  uint32_t min_ticks;
};

// What a run will do, in order: each selected group's tests as its module lists them,
// for every run; the groups whose module could not be loaded.
struct RunPlan {
  std::vector<PlannedTest> tests;
  std::vector<std::string> not_built;
  std::set<std::string> Groups() const;
};

// Plans `selection` (module names, test ids or row labels; none: every module built in
// `directory`) for `runs` runs, loading each module in turn; a module that does not load
// is said on standard error. A test selected twice runs once in each run. A word that
// names nothing, or a test its module does not have, is
// a bad command line: throws its message, and nothing runs.
RunPlan PlanRun(Shell& shell, const std::string& directory, const std::vector<std::string>& selection, int runs,
                const ShellTexts& texts);

}  // namespace vt
