#include "shell/results/saved_results.h"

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

#include "shell/results/atomic_file.h"
#include "shell/results/result_file_check.h"
#include "shell/results/result_file_keys.h"

namespace vt {

namespace key = result_key;
namespace fs = std::filesystem;

namespace {

std::string Meta(const nlohmann::json& doc, const char* key) {
  const auto m = doc.find(key::kMetadata);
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
  const std::string s = Meta(doc, key::kStart);
  return s.empty() ? Meta(doc, key::kDate) : s;
}
std::string SavedResults::profile() const { return Meta(doc, key::kProfile); }
std::string SavedResults::mode() const { return Meta(doc, key::kMode); }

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
  return error.empty() && doc.is_object() && doc.contains(key::kMetadata) && doc.contains(key::kResults) &&
         doc.contains(key::kTests);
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

namespace {

constexpr size_t kEstimateFiles = 8;
constexpr off_t kEstimateFileBytes = off_t(8) << 20;

// The result files of `dir` named for runs of `profile` ("20261220-093000-NAME.json",
// "...-NAME-2.json"), newest first; others are not looked at.
std::vector<std::string> NewestFilesOf(const std::string& dir, const std::string& profile) {
  const std::string name = SafeName(profile);
  struct Named {
    std::string stamp;
    long number;
    std::string path;
  };
  std::vector<Named> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    constexpr size_t kStamp = 15;  // 20261220-093000
    if (file.size() < kStamp + 1 + name.size() + 5 || file.compare(file.size() - 5, 5, ".json") != 0 ||
        file[8] != '-' || file[kStamp] != '-' || file.compare(kStamp + 1, name.size(), name) != 0)
      continue;
    const std::string rest = file.substr(kStamp + 1 + name.size(), file.size() - 5 - kStamp - 1 - name.size());
    long number = 1;
    if (!rest.empty()) {
      if (rest[0] != '-' || rest.size() > 6 || !std::all_of(rest.begin() + 1, rest.end(), [](char c) { return std::isdigit(uint8_t(c)); }) ||
          rest.size() == 1)
        continue;
      number = std::stol(rest.substr(1));
    }
    files.push_back({file.substr(0, kStamp), number, it->path().string()});
  }
  std::sort(files.begin(), files.end(), [](const Named& a, const Named& b) {
    return a.stamp != b.stamp ? a.stamp > b.stamp : a.number > b.number;
  });
  std::vector<std::string> paths;
  for (const auto& f : files) paths.push_back(f.path);
  return paths;
}

bool WentToItsEnd(const nlohmann::json& test) {
  const auto outcome = test.find(key::kOutcome);
  if (outcome == test.end() || !outcome->is_string()) return test.value(key::kSucceeded, false);
  return *outcome == "produced" || *outcome == "not applicable" || *outcome == "reserved";
}

}  // namespace

std::map<std::string, double> EarlierDurations(const EarlierRuns& runs, const std::set<std::string>& wanted,
                                               SkippedFiles* skipped) {
  std::map<std::string, double> durations;
  size_t read = 0;
  for (const auto& path : NewestFilesOf(runs.dir, runs.profile)) {
    if (durations.size() == wanted.size() || read == kEstimateFiles) break;
    struct stat st {};
    if (fs::path(path) == fs::path(runs.except) || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > kEstimateFileBytes)
      continue;
    ++read;
    std::string error;
    const auto file = LoadResults(path, &error);
    if (!file) {
      if (skipped) skipped->emplace_back(path, error);
      continue;
    }
    const auto toml = file->doc[key::kMetadata].find(key::kProfileToml);
    const bool same_toml = runs.profile_toml.empty() || toml == file->doc[key::kMetadata].end() ||
                           (toml->is_string() && *toml == runs.profile_toml);
    if (file->profile() != runs.profile || file->mode() != runs.mode || !same_toml) continue;
    std::map<std::string, std::pair<double, int>> sums;
    for (const auto& t : file->doc[key::kTests]) {
      if (!t.contains(key::kDuration) || !t.contains(key::kId) || !WentToItsEnd(t)) continue;
      const std::string id = t[key::kId].get<std::string>();
      if (!wanted.count(id) || durations.count(id)) continue;
      auto& s = sums[id];
      s.first += t[key::kDuration].get<double>();
      ++s.second;
    }
    for (const auto& [id, s] : sums) durations[id] = s.first / s.second;
  }
  return durations;
}

}  // namespace vt
