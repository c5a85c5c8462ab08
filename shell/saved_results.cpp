#include "shell/saved_results.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

namespace vt {
namespace fs = std::filesystem;

namespace {

std::string Meta(const nlohmann::json& doc, const char* key) {
  const auto m = doc.find("metadata");
  if (m == doc.end() || !m->is_object()) return "";
  const auto v = m->find(key);
  return v != m->end() && v->is_string() ? v->get<std::string>() : "";
}

// Letters, digits, '-' and '_'; anything else becomes '_'.
std::string SafeName(const std::string& name) {
  std::string out;
  for (char c : name.substr(0, 64)) {
    const bool plain = std::isalnum(uint8_t(c)) || c == '-' || c == '_';
    out += plain ? c : '_';
  }
  return out.empty() ? "profile" : out;
}

}  // namespace

std::string SavedResults::start() const {
  const std::string s = Meta(doc, "start");
  return s.empty() ? Meta(doc, "date") : s;
}
std::string SavedResults::profile() const { return Meta(doc, "profile"); }
std::string SavedResults::mode() const { return Meta(doc, "mode"); }

std::string ResultsDirectory(const std::string& asked) {
  if (!asked.empty()) return asked;
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/vantor/results";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/vantor/results";
  return "";
}

std::string NewResultPath(const std::string& dir, const std::string& profile) {
  std::time_t t = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
  const std::string base = dir + "/" + stamp + "-" + SafeName(profile);
  std::string path = base + ".json";
  for (int n = 2; fs::exists(path); ++n) path = base + "-" + std::to_string(n) + ".json";
  return path;
}

std::optional<SavedResults> LoadResults(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot be read";
    return std::nullopt;
  }
  SavedResults r;
  r.path = path;
  r.doc = nlohmann::json::parse(in, nullptr, false);
  if (r.doc.is_discarded()) {
    *error = "not JSON";
    return std::nullopt;
  }
  if (!r.doc.is_object() || !r.doc.contains("metadata") || !r.doc.contains("results") ||
      !r.doc["results"].is_array() || !r.doc.contains("tests") || !r.doc["tests"].is_array()) {
    *error = "no metadata, results and tests";
    return std::nullopt;
  }
  return r;
}

std::vector<SavedResults> ListResults(const std::string& dir) {
  std::vector<SavedResults> list;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    std::string error;
    if (auto r = LoadResults(entry.path().string(), &error)) list.push_back(std::move(*r));
  }
  std::sort(list.begin(), list.end(), [](const SavedResults& a, const SavedResults& b) {
    return a.start() != b.start() ? a.start() < b.start() : a.path < b.path;
  });
  return list;
}

std::map<std::string, double> EarlierDurations(const std::string& dir, const std::string& profile,
                                               const std::string& mode, const std::string& except) {
  const auto list = ListResults(dir);
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->profile() != profile || it->mode() != mode || fs::path(it->path) == fs::path(except)) continue;
    std::map<std::string, std::pair<double, int>> sums;
    for (const auto& t : it->doc["tests"]) {
      if (!t.is_object() || !t.contains("duration_s") || !t["duration_s"].is_number() || !t.contains("id") ||
          !t["id"].is_string() || !t.value("succeeded", false))
        continue;
      auto& s = sums[t["id"].get<std::string>()];
      s.first += t["duration_s"].get<double>();
      ++s.second;
    }
    if (sums.empty()) continue;
    std::map<std::string, double> durations;
    for (const auto& [id, s] : sums) durations[id] = s.first / s.second;
    return durations;
  }
  return {};
}

}  // namespace vt
