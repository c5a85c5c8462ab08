#include "shell/run_progress.h"

#include <cstdio>

namespace vt {

RunProgress::RunProgress(const ShellTexts& texts, std::vector<std::string> plan, std::map<std::string, double> earlier)
    : texts_(texts), plan_(std::move(plan)), earlier_(std::move(earlier)),
      run_start_(std::chrono::steady_clock::now()), test_start_(run_start_) {}

void RunProgress::StartTest(size_t index) {
  index_ = index;
  test_start_ = std::chrono::steady_clock::now();
}

double RunProgress::TestSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - test_start_).count();
}

std::string RunProgress::Clock(double seconds) {
  const long s = seconds > 0 ? long(seconds + 0.5) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

std::optional<double> RunProgress::SecondsLeft(double test_seconds) const {
  double left = 0;
  for (size_t i = index_; i < plan_.size(); ++i) {
    const auto known = earlier_.find(plan_[i]);
    if (known == earlier_.end()) return std::nullopt;
    left += i == index_ ? std::max(0.0, known->second - test_seconds) : known->second;
  }
  return left;
}

std::string RunProgress::Line(double run_seconds, double test_seconds) const {
  const auto left = SecondsLeft(test_seconds);
  return texts_.Say(text::kTestOfTests, int16_t(index_ + 1), int16_t(plan_.size())) + "  " +
         texts_.Say(text::kElapsed, Clock(run_seconds).c_str()) + "  " +
         (left ? texts_.Say(text::kTimeLeft, Clock(*left).c_str()) : texts_.Get(text::kTimeLeftUnknown));
}

std::string RunProgress::Line() const {
  const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - run_start_).count();
  return Line(run, TestSeconds());
}

}  // namespace vt
