#include "shell/results/run_statistics.h"

#include <algorithm>
#include <cmath>

namespace vt {

RunStatistics Summarize(const std::vector<double>& values) {
  RunStatistics s;
  s.runs = values.size();
  if (values.empty()) return s;
  s.min = *std::min_element(values.begin(), values.end());
  s.max = *std::max_element(values.begin(), values.end());
  double sum = 0;
  for (double v : values) sum += v;
  s.mean = sum / double(values.size());
  if (values.size() < 2 || s.mean == 0) return s;
  double squares = 0;
  for (double v : values) squares += (v - s.mean) * (v - s.mean);
  s.rsd_percent = std::sqrt(squares / double(values.size() - 1)) / std::fabs(s.mean) * 100.0;
  return s;
}

}  // namespace vt
