#include "shell/run/run_plan.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "shell/command_checks.h"
#include "shell/report/text_columns.h"
#include "shell/run/module_catalog.h"
#include "shell/run/test_listing.h"

namespace vt {

std::set<std::string> RunPlan::Groups() const {
  std::set<std::string> groups;
  for (const auto& t : tests) groups.insert(t.group);
  return groups;
}

namespace {

// A test is named by its id or by the label of its row (MEMTIF001 for MEMTIF's KORVA
// MEMTIM001); nullptr when the module has no such test.
const CatalogEntry* FindTest(const std::vector<CatalogEntry>& catalog, const std::string& group,
                             const std::string& test_id) {
  const CatalogEntry* entry = FindEntry(catalog, test_id);
  if (entry && entry->is_test) return entry;
  const auto labelled = std::find_if(catalog.begin(), catalog.end(), [&](const auto& e) {
    return e.is_test && ItemLabel(group, e.id) == ShortId(test_id);
  });
  return labelled == catalog.end() ? nullptr : &*labelled;
}

}  // namespace

RunPlan PlanRun(Shell& shell, const std::string& directory, const std::vector<std::string>& selection, int runs,
                const ShellTexts& texts) {
  std::vector<Selection> picks;
  for (const auto& word : selection) {
    Selection s;
    if (!ParseSelection(word, &s)) throw std::runtime_error("not a module or test: \"" + word + "\"");
    picks.push_back(s);
  }
  if (picks.empty())
    for (const auto& g : AvailableGroups(directory)) picks.push_back({g, ""});

  RunPlan plan;
  for (size_t i = 0; i < picks.size();) {
    const std::string group = picks[i].group;
    std::string error;
    if (!LoadBuiltModule(shell, directory, group, &error)) {
      std::cerr << "vantor: " << error << "\n";
      plan.not_built.push_back(group);
      while (i < picks.size() && picks[i].group == group) ++i;
      continue;
    }
    const auto catalog = shell.module()->Catalog();
    // A test selected twice (ALUSET007 ALUSET007, or ALUSET and ALUSET007) runs once in
    // each run: --runs repeats the selection.
    auto add = [&](const CatalogEntry& entry) {
      for (const auto& t : plan.tests)
        if (t.group == group && t.id == entry.id) return;
      plan.tests.push_back({1, group, entry.id, entry.min_ticks});
    };
    for (; i < picks.size() && picks[i].group == group; ++i) {
      if (picks[i].test_id.empty()) {
        for (const auto& entry : catalog)
          if (entry.is_test) add(entry);
        continue;
      }
      const CatalogEntry* entry = FindTest(catalog, group, picks[i].test_id);
      if (!entry) {
        shell.UnloadModule();
        throw std::runtime_error(UnknownTestText(catalog, picks[i].test_id, group, texts));
      }
      add(*entry);
    }
    shell.UnloadModule();
  }
  const size_t per_run = plan.tests.size();
  for (int run = 2; run <= runs; ++run)
    for (size_t i = 0; i < per_run; ++i) {
      PlannedTest again = plan.tests[i];
      again.run = run;
      plan.tests.push_back(again);
    }
  return plan;
}

}  // namespace vt
