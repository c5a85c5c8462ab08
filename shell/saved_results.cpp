#include "shell/saved_results.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "shell/atomic_file.h"
#include "shell/result_file_check.h"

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

std::string CreateResultFile(const std::string& dir, const std::string& profile, const std::string& text,
                             std::string* path) {
  std::time_t t = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&t));
  const std::string base = dir + "/" + stamp + "-" + SafeName(profile);
  for (int n = 1;; ++n) {
    *path = base + (n > 1 ? "-" + std::to_string(n) : "") + ".json";
    bool taken = false;
    const std::string reason = AtomicFile::WriteNew(*path, text, &taken);
    if (!taken) return reason;
  }
}

namespace {

// The JSON text of a regular file; "" and the reason in *error when there is none.
nlohmann::json ReadJson(const std::string& path, std::string* error) {
  error->clear();
  // Opened without waiting, so that a pipe given for a file is refused, not waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = std::string("cannot be read: ") + std::strerror(errno);
    return nullptr;
  }
  std::string text;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? "it is a directory" : "not a regular file";
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        text.append(buffer, size_t(n));
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        *error = std::string("cannot be read: ") + std::strerror(errno);
        break;
      }
    }
  }
  close(fd);
  if (!error->empty()) return nullptr;
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) *error = "not JSON";
  return doc;
}

}  // namespace

std::optional<SavedResults> LoadResults(const std::string& path, std::string* error) {
  SavedResults r;
  r.path = path;
  r.doc = ReadJson(path, error);
  if (error->empty()) *error = CheckResultFile(r.doc);
  if (!error->empty()) return std::nullopt;
  return r;
}

bool HoldsResultFile(const std::string& path) {
  std::string error;
  const nlohmann::json doc = ReadJson(path, &error);
  return error.empty() && doc.is_object() && doc.contains("metadata") && doc.contains("results") &&
         doc.contains("tests");
}

std::vector<SavedResults> ListResults(const std::string& dir, SkippedFiles* skipped) {
  std::vector<SavedResults> list;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    std::string error;
    if (auto r = LoadResults(entry.path().string(), &error))
      list.push_back(std::move(*r));
    else if (skipped)
      skipped->emplace_back(entry.path().string(), error);
  }
  std::sort(list.begin(), list.end(), [](const SavedResults& a, const SavedResults& b) {
    return a.start() != b.start() ? a.start() < b.start() : a.path < b.path;
  });
  return list;
}

std::map<std::string, double> EarlierDurations(const std::string& dir, const std::string& profile,
                                               const std::string& mode, const std::string& except,
                                               SkippedFiles* skipped) {
  const auto list = ListResults(dir, skipped);
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->profile() != profile || it->mode() != mode || fs::path(it->path) == fs::path(except)) continue;
    std::map<std::string, std::pair<double, int>> sums;
    for (const auto& t : it->doc["tests"]) {
      if (!t.contains("duration_s") || !t.contains("id") || !t.value("succeeded", false)) continue;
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
