#pragma once
#include <cstddef>
#include <vector>

namespace vt {

// The spread of one item over repeated runs.
struct RunStatistics {
  size_t runs = 0;
  double mean = 0, min = 0, max = 0;
  double rsd_percent = 0;  // sample standard deviation relative to the mean; 0 for one run
};

RunStatistics Summarize(const std::vector<double>& values);

}  // namespace vt
