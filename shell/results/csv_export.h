#pragma once
#include <string>

#include "shell/results/saved_results.h"

namespace vt {

// A result file's figures as CSV (RFC 4180: a header line, fields with a comma, a quote
// or a line break quoted): one line per item and run, with its exact raw value and divisor,
// its plain value and unit, and what the figure rests on.
std::string ResultsCsv(const SavedResults& file);

}  // namespace vt
