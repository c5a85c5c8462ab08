#pragma once
#include <string>
#include <vector>

#include "tools/conformance/moo_file.h"
#include "tools/conformance/suite_run.h"

namespace vt::conformance {

// What a test exercises: ModR/M mode and register, prefixes, a repeat with CX = 0, the
// final value of each defined flag, the registers it changes, how much memory it
// writes and where, the exception it raises.
std::vector<std::string> Features(const MooTest& test, const SuiteFacts& facts);

// Up to `count` tests of one form that cover all the features its tests show (chosen
// greedily, the test adding the most features first), filled up to `count` with tests
// spread evenly over the rest. Undefined forms and withdrawn tests are left out. The
// tests keep their order.
std::vector<MooTest> ChooseSubset(const std::vector<MooTest>& tests, const SuiteFacts& facts, size_t count);

}  // namespace vt::conformance
