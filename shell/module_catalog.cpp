#include "shell/module_catalog.h"

#include <cctype>
#include <filesystem>

#include "framework/module_loader.h"

namespace vt {

bool ParseSelection(const std::string& word, Selection* out) {
  std::string w;
  for (char c : word) w += char(std::toupper(uint8_t(c)));
  // The prefix is optional: "korva aluset007" and "ALUSET007" both give group ALUSET and id "KORVA
  // ALUSET007". On a false return `out` is left untouched.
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
  return groups;
}

}  // namespace vt
