#pragma once
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/profile/machine_profile.h"
#include "shell/results/host_facts.h"
#include "shell/results/result_store.h"
#include "shell/texts/shell_texts.h"

namespace vt {

// What the result file says of a run before its first test: the machine (its profile),
// the mode, the build, this vantor's `version` ("0.1.0+58f9bdb5e1") for itself and the
// groups planned, and the host.
nlohmann::json RunMetadata(const MachineProfile& profile, bool quick, const std::string& version,
                           const std::set<std::string>& groups, const HostFacts& host);

// The run's mode as the file's metadata says it: "quick" or "full".
const char* RunMode(bool quick);

// One item and one test outcome as the result file holds them.
nlohmann::json ResultFileItem(const ResultItem& item);
nlohmann::json ResultFileTest(const TestOutcome& outcome);

// The result file of a run as it goes on: what was run where (profile, mode, host,
// versions), and every finished test of every run with its items and duration.
class RunRecord {
 public:
  // `metadata` holds the fields the shell knows at the start (RunMetadata).
  RunRecord(nlohmann::json metadata, int runs, const ShellTexts& texts);

  void Add(TestRun test);
  // The run is over: its end time, and whether every planned test was run.
  void Finish(bool complete);
  // An error of the run's command line found as it ran (a --set no dialog used),
  // kept in the metadata's "command_line_errors".
  void AddCommandLineError(const std::string& text);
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
