#pragma once
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell_texts.h"

namespace vt {

// Where a run stands: test k of n, the time since the run began, and the time left as
// the durations of the same tests in an earlier run of this machine predict it.
class RunProgress {
 public:
  // `plan`: the test ids of the whole run in order (every repetition of the selection).
  RunProgress(const ShellTexts& texts, std::vector<std::string> plan, std::map<std::string, double> earlier);

  void StartTest(size_t index);  // index into the plan
  double TestSeconds() const;    // since StartTest
  // The live line, now.
  std::string Line() const;
  // The line for given times; the estimate is unknown while a test ahead has no earlier duration.
  std::string Line(double run_seconds, double test_seconds) const;
  std::optional<double> SecondsLeft(double test_seconds) const;
  size_t index() const { return index_; }
  size_t size() const { return plan_.size(); }

  static std::string Clock(double seconds);  // h:mm:ss

 private:
  using Time = std::chrono::steady_clock::time_point;
  const ShellTexts& texts_;
  std::vector<std::string> plan_;
  std::map<std::string, double> earlier_;
  size_t index_ = 0;
  Time run_start_, test_start_;
};

}  // namespace vt
