#pragma once
#include <map>
#include <optional>
#include <set>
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

// The earlier runs a run's estimate looks at: the results directory, the machine (its
// profile's name and, when given, its TOML text, which must then match the file's),
// the mode, and the run's own file, which is not one of them.
struct EarlierRuns {
  std::string dir, profile, profile_toml, mode, except;
};

// Seconds each of `wanted` took in the newest earlier runs of this machine and mode:
// from the newest file that has the test, the mean over its repeated runs, counting the
// runs that went to their end (produced, not applicable, reserved). Only the newest few
// files named for the profile are read, each up to a few megabytes, so the time this
// takes does not grow with the history. An unsound file is left out (named in *skipped).
std::map<std::string, double> EarlierDurations(const EarlierRuns& runs, const std::set<std::string>& wanted,
                                               SkippedFiles* skipped = nullptr);

}  // namespace vt
