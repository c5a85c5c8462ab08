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

// A new file name in `dir` for a run started now on `profile`: local time and the
// profile's name, made safe as a file name ("20261220-084033-default.json").
std::string NewResultPath(const std::string& dir, const std::string& profile);

// Reads a result file; nullopt and the reason when it is not one.
std::optional<SavedResults> LoadResults(const std::string& path, std::string* error);

// The result files in `dir`, oldest first (files that are not result files are left out).
std::vector<SavedResults> ListResults(const std::string& dir);

// Seconds each test took in the latest earlier run of this profile and mode (the mean
// over its repeated runs); empty when there is none. `except` is the run's own file.
std::map<std::string, double> EarlierDurations(const std::string& dir, const std::string& profile,
                                               const std::string& mode, const std::string& except);

}  // namespace vt
