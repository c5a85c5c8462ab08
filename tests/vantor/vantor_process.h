#pragma once
// vantor started as a separate process, its output in files, for tests of what a user
// sees and of what is left when it is killed.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vt::testing_vantor {

// Where the process's standard input and output go, when not /dev/null and a file of
// the test's own, and whether it has a home.
struct ProcessSetup {
  bool closed_in_out = false;  // descriptors 0 and 1 closed
  std::string out_file;        // the output into this file (Out() reads it)
  int out_fd = -1;             // the output onto this descriptor (a pipe's end)
  bool homeless = false;       // neither HOME nor XDG_DATA_HOME set

  static ProcessSetup Closed() { return {true, "", -1, false}; }
  static ProcessSetup IntoFile(const std::string& path) { return {false, path, -1, false}; }
  static ProcessSetup Onto(int fd) { return {false, "", fd, false}; }
  static ProcessSetup Homeless() { return {false, "", -1, true}; }
};

class VantorProcess {
 public:
  // Starts build/bin/vantor with `args` in `directory`, which also holds its results
  // directory; TMPDIR is `tmp` when given.
  VantorProcess(const std::vector<std::string>& args, const std::filesystem::path& directory,
                const std::string& tmp = "", const ProcessSetup& setup = {});
  ~VantorProcess();

  pid_t pid() const { return pid_; }
  // Waits for the end: the exit code, or 128 + the signal that ended it.
  int Wait();
  std::string Out() const;
  std::string Err() const;

 private:
  // Every result file a run wrote (its new file in the results directory, the --json
  // file) must match the format's schema: a mismatch fails the test.
  void CheckWrittenFiles() const;

  pid_t pid_ = -1;
  bool run_ = false;
  std::filesystem::path results_dir_, json_;
  std::vector<std::filesystem::path> files_before_;
  std::string json_before_;
  bool ended_ = false;
  bool keep_out_ = false;
  int status_ = 0;
  std::filesystem::path out_, err_;
};

// A machine profile on the virtual clock.
inline constexpr const char* kVirtualClock = "[machine]\nclock = \"virtual\"\n";

// The whole content of a file ("" when it cannot be read).
std::string Slurp(const std::filesystem::path& p);

// Polls `done` every 10 ms for up to `limit`; whether it came true.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent);
// Whether `pid` still runs (a zombie has ended).
bool Runs(pid_t pid);

// A fresh directory for one test, removed with the object.
class TempDir {
 public:
  explicit TempDir(const std::string& name);
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  // Writes `text` to a file in the directory and returns its path.
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

}  // namespace vt::testing_vantor
