#pragma once
#include <string>
#include <vector>

namespace vt {

// A file that could not be written, and why (empty reason: all were written).
struct WriteFailure {
  std::string path, reason;
  explicit operator bool() const { return !reason.empty(); }
};

// Where a run's result file goes: its file in the results directory and the --json
// file if one was asked for. Each is checked before the first test and rewritten
// whole after every test.
class ResultWriter {
 public:
  explicit ResultWriter(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  // Makes the results directory when it is the default one (a directory the user
  // named must exist) and checks that every path can be written.
  WriteFailure Prepare(const std::string& results_dir, bool make_directory) const;
  // Writes the text to every path; the first failure stops.
  WriteFailure Save(const std::string& text) const;
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  std::vector<std::string> paths_;
};

}  // namespace vt
