#pragma once
#include <string>
#include <vector>

#include "framework/module_contract.h"

namespace vt {

// The groups of the suite, in the order the shell lists and runs them (the whole suite).
inline const std::vector<std::string>& KnownGroups() {
  static const std::vector<std::string> groups{"STREAM", "SEEKER", "MEMTIM", "MEMTIF", "PIXELS", "GLYPHS", "ALUSET"};
  return groups;
}

// A selection word resolved: the module's group and, for one test, its full id.
struct Selection {
  std::string group;
  std::string test_id;  // empty: the whole group
};

// "ALUSET" (a group), "ALUSET007" or "KORVA ALUSET007" (a test); false if neither.
bool ParseSelection(const std::string& word, Selection* out);

// Groups whose modules are present in `directory`: those of KnownGroups in its order,
// then any other module (six capitals and ".so") in name order.
std::vector<std::string> AvailableGroups(const std::string& directory);

// The catalogue's entry of `id` (a test or a result item); null when it has none.
const CatalogEntry* FindEntry(const std::vector<CatalogEntry>& catalog, const std::string& id);

// The test that reports the result item `id` (the test entry before it); null when `id`
// is a test or no entry.
const CatalogEntry* TestReporting(const std::vector<CatalogEntry>& catalog, const std::string& id);

}  // namespace vt
