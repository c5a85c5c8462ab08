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
// whole after every test. A path that leads to a regular file this process has open
// (--json /dev/stdout with the output redirected to a file) is the process's own
// output: it is written through that descriptor, once, when the run ends.
class ResultWriter {
 public:
  explicit ResultWriter(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  // Makes the results directory when it is the default one (a directory the user
  // named must exist) and checks that every path can be written, and that a new file
  // can be made in the results directory.
  WriteFailure Prepare(const std::string& results_dir, bool make_directory) const;
  // Writes the text to every path; the first failure stops. `last` is the run's last
  // write (the run is over or ended by a signal).
  WriteFailure Save(const std::string& text, bool last) const;
  void Add(const std::string& path) { paths_.push_back(path); }
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  std::vector<std::string> paths_;
};

}  // namespace vt
