#pragma once
#include <string>
#include <vector>

#include "shell/report/result_compare.h"

namespace vt {

// The ratio axis of a chart, logarithmic: from `low` to `high` (1 within), with `ticks`
// at round ratios written with `decimals` places (0: "2", "1/2"), scaled to the data.
struct RatioAxis {
  double low = 1, high = 1;
  std::vector<double> ticks;
  int decimals = 0;
};
// An axis for ratios from `lowest` to `highest`: steps of 0.01 to 0.5 while the two
// are within a factor of 4 of each other, powers of two past that.
RatioAxis ScaleRatioAxis(double lowest, double highest);

// `vantor report` of several hosts: one self-contained page (no scripts, nothing
// fetched) that stays readable for twenty hosts and at print width. The hosts with their
// facts and a legend; then per module one chart on an axis scaled to its ratios: a bar
// per host for the geometric mean of the module's ratios to the first (base) host, its
// value printed, each item's ratio as a dot and a line over their spread; under it the
// mean, lowest and highest ratio of every host, and a table of every item's values, one
// column per host, each with its ratio to the base host.
// `hosts` are the column names (fleet.h HostNames), in the order of `files`.
std::string FleetReport(const std::vector<ComparedItem>& items, const std::vector<SavedResults>& files,
                        const std::vector<std::string>& hosts, const ShellTexts& texts);

}  // namespace vt
