#include "shell/run/test_listing.h"

#include <algorithm>
#include <filesystem>

#include "shell/command_checks.h"
#include "shell/report/text_columns.h"
#include "shell/results/unit_conversion.h"
#include "shell/run/module_catalog.h"
#include "shell/run/run_progress.h"

namespace vt {

namespace {

// What each module measures and needs in the shell's texts, by group (MEMTIF is MEMTIM).
uint16_t DescriptionText(const std::string& group) {
  static const char* const kGroups[] = {"STREAM", "SEEKER", "MEMTIM", "PIXELS", "GLYPHS", "ALUSET"};
  const std::string own = group == "MEMTIF" ? "MEMTIM" : group;
  for (uint16_t i = 0; i < std::size(kGroups); ++i)
    if (own == kGroups[i]) return uint16_t(text::kStreamMeasures + 2 * i);
  return 0;
}

std::string KnownModules() {
  std::string names;
  for (const auto& g : KnownGroups()) names += (names.empty() ? "" : ", ") + g;
  return names;
}

}  // namespace

std::string UnknownTestText(const std::vector<CatalogEntry>& catalog, const std::string& id,
                            const std::string& group, const ShellTexts& texts) {
  if (const CatalogEntry* test = TestReporting(catalog, id))
    return id + " is a result of the test " + test->id + ", which reports it: run that test";
  return texts.Say(text::kUnknownTest, id.c_str()) + " in " + group;
}

bool TestListing::Find(const std::string& word, Found* found, std::string* error) {
  Selection s;
  if (!ParseSelection(word, &s)) {
    *error = "\"" + word + "\" is no module or test id (modules: " + KnownModules() + "; tests: ALUSET007)";
    return false;
  }
  const auto& known = KnownGroups();
  if (std::find(known.begin(), known.end(), s.group) == known.end() &&
      !std::filesystem::exists(LoadedModule::PathFor(dir_, s.group))) {
    *error = "no module " + s.group + " (modules: " + KnownModules() + ")";
    return false;
  }
  if (!LoadBuiltModule(shell_, dir_, s.group, error)) return false;
  found->group = s.group;
  found->catalog = shell_.module()->Catalog();
  shell_.UnloadModule();
  for (const auto& entry : found->catalog)
    if (entry.is_test && (s.test_id.empty() || s.test_id == entry.id)) found->tests.push_back(&entry);
  if (found->tests.empty()) {
    *error = UnknownTestText(found->catalog, s.test_id, s.group, texts_);
    return false;
  }
  return true;
}

// The units of what a test reports as the results table shows them: its own result's,
// then its items' ("KB/s, address").
std::string TestListing::Units(const std::vector<CatalogEntry>& catalog, const CatalogEntry& test) {
  std::vector<std::string> units;
  bool inside = false;
  for (const auto& entry : catalog) {
    if (entry.is_test) inside = &entry == &test;
    if (!inside || !entry.unit_string) continue;
    const UnitRule* rule = FindUnitRule(entry.unit_string, entry.id);
    const std::string unit = rule && rule->plain_unit ? texts_.Get(rule->plain_unit) : strings_.Text(entry.unit_string);
    if (std::find(units.begin(), units.end(), unit) == units.end()) units.push_back(unit);
  }
  std::string said;
  for (const auto& u : units) said += (said.empty() ? "" : ", ") + u;
  return said;
}

std::string TestListing::List(const std::string& word, std::string* error) {
  Found found;
  if (!Find(word, &found, error)) return "";
  std::string out = found.group + "\n";
  for (const CatalogEntry* test : found.tests) {
    out += "  KORVA " + ItemLabel(found.group, test->id) + "  " + strings_.Text(test->name_string);
    if (const std::string units = Units(found.catalog, *test); !units.empty()) out += "  [" + units + "]";
    if (test->min_ticks)
      out += "  " + texts_.Say(text::kMinimumTime, RunProgress::Clock(MinimumSeconds(test->min_ticks, 1)).c_str());
    out += "\n";
  }
  return out;
}

std::string TestListing::Info(const std::string& word, std::string* error) {
  Found found;
  if (!Find(word, &found, error)) return "";
  const uint16_t description = DescriptionText(found.group);
  std::string out;
  auto field = [&](uint16_t label, const std::string& value) {
    if (!value.empty()) out += "  " + texts_.Get(label) + ": " + value + "\n";
  };
  for (const CatalogEntry* test : found.tests) {
    const uint32_t language_module = test->name_string >> 16;
    out += "KORVA " + ItemLabel(found.group, test->id) + "  " + strings_.Text(test->name_string) + "\n";
    field(text::kInfoModule, found.group + ", " + strings_.Text(language_module << 16 | 1));
    field(text::kInfoMeasures, description ? texts_.Get(description) : "");
    field(text::kInfoUnit, Units(found.catalog, *test));
    const std::string full = RunProgress::Clock(MinimumSeconds(test->min_ticks, 1));
    const std::string quick = RunProgress::Clock(MinimumSeconds(test->min_ticks, kQuickFactor));
    field(text::kInfoDuration, test->min_ticks ? texts_.Say(text::kMinimumAndQuick, full.c_str(), quick.c_str())
                                               : texts_.Get(text::kNoMinimumTime));
    field(text::kInfoNeeds, description ? texts_.Get(uint16_t(description + 1)) : "");
  }
  return out;
}

}  // namespace vt
