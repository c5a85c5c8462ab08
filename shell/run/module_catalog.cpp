#include "shell/run/module_catalog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "framework/module_loader.h"

namespace vt {

bool ParseSelection(const std::string& word, Selection* out) {
  std::string w;
  for (char c : word) w += char(std::toupper(uint8_t(c)));
  if (w.rfind("KORVA ", 0) == 0) w = w.substr(6);
  auto all_alpha = [](const std::string& s) {
    for (char c : s) if (!std::isalpha(uint8_t(c))) return false;
    return true;
  };
  if (w.size() == 6 && all_alpha(w)) {
    *out = {w, ""};
    return true;
  }
  if (w.size() == 9 && all_alpha(w.substr(0, 6)) && std::isdigit(uint8_t(w[6])) &&
      std::isdigit(uint8_t(w[7])) && std::isdigit(uint8_t(w[8]))) {
    *out = {w.substr(0, 6), "KORVA " + w};
    return true;
  }
  return false;
}

std::vector<std::string> AvailableGroups(const std::string& directory) {
  std::vector<std::string> groups;
  for (const auto& g : KnownGroups())
    if (std::filesystem::exists(LoadedModule::PathFor(directory, g))) groups.push_back(g);
  // Modules the list does not name (a second build of one) follow in name order.
  std::vector<std::string> others;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    const std::string name = entry.path().filename().string();
    Selection s;
    if (name.size() != 9 || name.substr(6) != ".so" || !ParseSelection(name.substr(0, 6), &s) ||
        s.group != name.substr(0, 6))
      continue;
    if (std::find(groups.begin(), groups.end(), s.group) == groups.end()) others.push_back(s.group);
  }
  std::sort(others.begin(), others.end());
  groups.insert(groups.end(), others.begin(), others.end());
  return groups;
}

const CatalogEntry* FindEntry(const std::vector<CatalogEntry>& catalog, const std::string& id) {
  for (const auto& entry : catalog)
    if (id == entry.id) return &entry;
  return nullptr;
}

const CatalogEntry* TestReporting(const std::vector<CatalogEntry>& catalog, const std::string& id) {
  const CatalogEntry* test = nullptr;
  for (const auto& entry : catalog) {
    if (entry.is_test) test = &entry;
    else if (id == entry.id) return test;
  }
  return nullptr;
}

}  // namespace vt
