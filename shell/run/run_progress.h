#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/texts/shell_texts.h"

namespace vt {

constexpr uint32_t kQuickFactor = 10;  // --quick divides every minimum time by this

// Seconds `min_ticks` BIOS ticks last on the real clock; a quick run divides them by
// `quick_factor`, never below one tick.
double MinimumSeconds(uint32_t min_ticks, uint32_t quick_factor);

// One planned test as its estimate sees it.
struct PlannedTime {
  std::string id;
  uint32_t min_ticks = 0;  // its timed loops' minimum (CatalogEntry::min_ticks)
};

// The seconds each planned test is expected to take: what it took in an earlier run of
// this machine and mode, else on the real clock its minimum time; on a virtual clock a
// test without an earlier time is unknown (the host's speed per clock step decides).
std::vector<std::optional<double>> ExpectedSeconds(const std::vector<PlannedTime>& plan,
                                                   const std::map<std::string, double>& earlier,
                                                   uint32_t quick_factor, bool real_clock);

// The run's expected duration, said before its first test: "at least" while tests
// without a minimum time have no earlier time; on a virtual clock without earlier
// times, how many clock steps the tests' minimum times take.
std::string ExpectedDurationText(const std::vector<PlannedTime>& plan, const std::map<std::string, double>& earlier,
                                 uint32_t quick_factor, bool real_clock, uint32_t clock_step_us,
                                 const ShellTexts& texts);

// Where a run stands: test k of n, the time since the run began, and the time left as
// the expected seconds of the tests still ahead add up.
class RunProgress {
 public:
  // `expected`: per test of the whole run in order (every repetition of the selection).
  RunProgress(const ShellTexts& texts, std::vector<std::optional<double>> expected);

  void StartTest(size_t index);  // index into the plan
  double TestSeconds() const;    // since StartTest
  // The live line, now.
  std::string Line() const;
  // The line for given times; the estimate is unknown while a test ahead has no expected time.
  std::string Line(double run_seconds, double test_seconds) const;
  std::optional<double> SecondsLeft(double test_seconds) const;
  size_t index() const { return index_; }
  size_t size() const { return expected_.size(); }

  // h:mm:ss; a negative or non-finite time shows as 0, one beyond 99999 hours as that.
  static std::string Clock(double seconds);

 private:
  using Time = std::chrono::steady_clock::time_point;
  const ShellTexts& texts_;
  std::vector<std::optional<double>> expected_;
  size_t index_ = 0;
  Time run_start_, test_start_;
};

}  // namespace vt
