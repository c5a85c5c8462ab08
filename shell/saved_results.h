#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vt {

// A result file read back.
struct SavedResults {
  std::string path;
  nlohmann::json doc;
  std::string start() const;
  std::string profile() const;
  std::string mode() const;
};

// The results directory: `asked`, else $XDG_DATA_HOME/vantor/results, else
// ~/.local/share/vantor/results; "" when there is no home to put it in.
std::string ResultsDirectory(const std::string& asked);

// Writes `text` as a new result file in `dir` for a run started now on `profile`,
// named by local time and the profile's name made safe as a file name
// ("20261220-084033-default.json", then "-2", "-3" ... when a run of the same second
// took it); "" and its path in *path, else the reason.
std::string CreateResultFile(const std::string& dir, const std::string& profile, const std::string& text,
                             std::string* path);

// Reads a result file and checks every field the readers use (CheckResultFile);
// nullopt and the reason when it is not a sound one. Only a regular file is read.
std::optional<SavedResults> LoadResults(const std::string& path, std::string* error);

// Whether the file has the parts of a result file (sound or not), so that it is kept.
bool HoldsResultFile(const std::string& path);

// The sound result files in `dir`, oldest first. A .json file that is not one is left
// out and named in *skipped ("path", "reason") when given.
using SkippedFiles = std::vector<std::pair<std::string, std::string>>;
std::vector<SavedResults> ListResults(const std::string& dir, SkippedFiles* skipped = nullptr);

// Seconds each test took in the latest earlier run of this profile and mode (the mean
// over its repeated runs); empty when there is none. `except` is the run's own file.
std::map<std::string, double> EarlierDurations(const std::string& dir, const std::string& profile,
                                               const std::string& mode, const std::string& except,
                                               SkippedFiles* skipped = nullptr);

}  // namespace vt
