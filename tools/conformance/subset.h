#pragma once
#include <map>
#include <string>
#include <vector>

#include "tools/conformance/moo_file.h"
#include "tools/conformance/suite_run.h"

namespace vt::conformance {

// What a test exercises: ModR/M mode, register and operand, prefixes, a repeat with
// CX = 0, a shift count's range, the final value of each defined flag, the registers it
// changes, how much memory it writes and where, a wrap at 1 MiB (by segment register),
// SP at an end of its segment, the exception it raises.
std::vector<std::string> Features(const MooTest& test, const SuiteFacts& facts);

// Up to `count` tests of one form that cover all the features its tests show (chosen
// greedily, the test adding the most features first), filled up to `count` with tests
// spread evenly over the rest. With a runner, each kind of failure the engines show
// today counts as a feature too, and tests the runner cannot end are left out.
// Undefined forms and the tests the suite sets apart (withdrawn ones, quirks its notes
// except) are left out. The tests keep their order.
std::vector<MooTest> ChooseSubset(const std::vector<MooTest>& tests, const SuiteFacts& facts, size_t count,
                                  SingleStepRunner* runner = nullptr);

// The subset of a suite as kept in a directory: SUITE.moo.gz (its tests name their
// forms) and SUITE-metadata.json.
struct SubsetFiles {
  SuiteFacts facts;
  MooFile tests;
  static SubsetFiles Read(const std::string& directory, Suite suite);
};

// Runs a subset on one engine: the results by form.
std::map<std::string, FormResult> RunSubset(SingleStepRunner& runner, const SubsetFiles& subset, cpu::Engine engine,
                                            size_t max_examples);
// The tests of a form that failed, bar those in the classes the suite sets apart.
uint32_t FailedOutsideExceptions(const FormResult& result);

}  // namespace vt::conformance
