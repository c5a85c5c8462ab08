#pragma once
#include <string>
#include <vector>

#include "shell/result_compare.h"

namespace vt {

// `vantor report` of several hosts: one self-contained page (no scripts, nothing
// fetched) that stays readable for twenty hosts. The hosts with their facts; then per
// module one chart, a bar per host for the geometric mean of the module's ratios to the
// first (base) host on a logarithmic axis, with each item's ratio as a dot; and a table
// of every item's values, one column per host, each with its ratio to the base host.
// `hosts` are the column names (fleet.h HostNames), in the order of `files`.
std::string FleetReport(const std::vector<ComparedItem>& items, const std::vector<SavedResults>& files,
                        const std::vector<std::string>& hosts, const ShellTexts& texts);

}  // namespace vt
