#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result_store.h"
#include "shell/shell_texts.h"

namespace vt {

// One test as a run saw it.
struct TestRun {
  int run = 1;
  std::string group;
  std::string start;     // local time, ISO 8601
  double seconds = 0;    // how long the test took
  TestOutcome outcome;
  std::vector<ResultItem> items;
};

// The result file of a run as it goes on: what was run where (profile, mode, host,
// versions), and every finished test of every run with its items and duration.
class RunRecord {
 public:
  // `metadata` holds the fields the shell knows at the start (profile, mode, host...).
  RunRecord(nlohmann::json metadata, int runs, const ShellTexts& texts);

  void Add(TestRun test);
  // The run is over: its end time, and whether every planned test was run.
  void Finish(bool complete);
  // An error of the run's command line found as it ran (a --set no dialog used),
  // kept in the metadata's "command_line_errors".
  void AddCommandLineError(const std::string& text) { metadata_["command_line_errors"].push_back(text); }
  const std::vector<TestRun>& tests() const { return tests_; }
  // The file's text: the fields of a single run's file, every run's items and tests
  // (with "run"), the readable value of each item and, over the runs, its statistics.
  std::string Json() const;

  static std::string Now();

 private:
  nlohmann::json metadata_;
  const ShellTexts& texts_;
  std::vector<TestRun> tests_;
};

}  // namespace vt
