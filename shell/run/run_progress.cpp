#include "shell/run/run_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vt {

namespace {
constexpr double kSecondsPerTick = 65536.0 / 1193182.0;
constexpr double kLongestClock = 99999.0 * 3600 + 59 * 60 + 59;
}  // namespace

double MinimumSeconds(uint32_t min_ticks, uint32_t quick_factor) {
  if (min_ticks == 0) return 0;
  const uint32_t ticks = quick_factor > 1 ? std::max<uint32_t>(1, min_ticks / quick_factor) : min_ticks;
  return ticks * kSecondsPerTick;
}

std::vector<std::optional<double>> ExpectedSeconds(const std::vector<PlannedTime>& plan,
                                                   const std::map<std::string, double>& earlier,
                                                   uint32_t quick_factor, bool real_clock) {
  std::vector<std::optional<double>> expected;
  for (const auto& test : plan) {
    if (const auto known = earlier.find(test.id); known != earlier.end())
      expected.push_back(known->second);
    else if (real_clock)
      expected.push_back(MinimumSeconds(test.min_ticks, quick_factor));
    else
      expected.push_back(std::nullopt);
  }
  return expected;
}

std::string ExpectedDurationText(const std::vector<PlannedTime>& plan, const std::map<std::string, double>& earlier,
                                 uint32_t quick_factor, bool real_clock, uint32_t clock_step_us,
                                 const ShellTexts& texts) {
  const auto expected = ExpectedSeconds(plan, earlier, quick_factor, real_clock);
  double known = 0, minimum = 0;
  bool all_known = true;
  int untimed = 0;  // no earlier time and no minimum time: counted as 0
  for (size_t i = 0; i < plan.size(); ++i) {
    untimed += !earlier.count(plan[i].id) && plan[i].min_ticks == 0;
    if (expected[i]) {
      known += *expected[i];
    } else {
      minimum += MinimumSeconds(plan[i].min_ticks, quick_factor);
      all_known = false;
    }
  }
  if (all_known && untimed == 0) return texts.Say(text::kExpectedDuration, RunProgress::Clock(known).c_str());
  if (all_known)
    return texts.Say(text::kExpectedAtLeast, RunProgress::Clock(known).c_str(), std::to_string(untimed).c_str());
  char step[16], steps[32];
  std::snprintf(step, sizeof step, "%u", unsigned(clock_step_us));
  std::snprintf(steps, sizeof steps, "%.0f", minimum * 1e6 / std::max(1u, unsigned(clock_step_us)));
  return texts.Say(text::kVirtualClockDuration, step, RunProgress::Clock(minimum).c_str(), steps);
}

RunProgress::RunProgress(const ShellTexts& texts, std::vector<std::optional<double>> expected)
    : texts_(texts), expected_(std::move(expected)),
      run_start_(std::chrono::steady_clock::now()), test_start_(run_start_) {}

void RunProgress::StartTest(size_t index) {
  index_ = index;
  test_start_ = std::chrono::steady_clock::now();
}

double RunProgress::TestSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - test_start_).count();
}

std::string RunProgress::Clock(double seconds) {
  const double bounded = std::isfinite(seconds) || seconds > 0 ? std::clamp(seconds, 0.0, kLongestClock) : 0.0;
  const long s = std::lround(bounded);
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

std::optional<double> RunProgress::SecondsLeft(double test_seconds) const {
  double left = 0;
  for (size_t i = index_; i < expected_.size(); ++i) {
    if (!expected_[i]) return std::nullopt;
    left += i == index_ ? std::max(0.0, *expected_[i] - test_seconds) : *expected_[i];
  }
  return left;
}

std::string RunProgress::Line(double run_seconds, double test_seconds) const {
  const auto left = SecondsLeft(test_seconds);
  return texts_.Say(text::kTestOfTests, int16_t(index_ + 1), int16_t(expected_.size())) + "  " +
         texts_.Say(text::kElapsed, Clock(run_seconds).c_str()) + "  " +
         (left ? texts_.Say(text::kTimeLeft, Clock(*left).c_str()) : texts_.Get(text::kTimeLeftUnknown));
}

std::string RunProgress::Line() const {
  const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - run_start_).count();
  return Line(run, TestSeconds());
}

}  // namespace vt
