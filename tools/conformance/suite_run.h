#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/cpu/cpu.h"
#include "tools/conformance/moo_file.h"
#include "tools/conformance/single_step_runner.h"
#include "tools/conformance/suite_metadata.h"

namespace vt::conformance {

// The class a test counts in: "normal" (a documented form, the pass rate that
// counts), the metadata's other statuses ("alias", "undocumented", "fpu", ...), or
// "excepted (REASON)" for what the suite's notes set apart and what one run on one
// memory cannot end or reproduce.
constexpr const char* kNormalClass = "normal";

struct Tally {
  uint32_t passed = 0, total = 0;
};

struct FailureGroup {
  uint32_t count = 0;
  uint16_t flags = 0;  // every flag that differed in one of them
  std::vector<std::string> examples;  // "name [bytes] at CS:IP (test N, hash H): differences"
};

// One form's results on one engine.
struct FormResult {
  std::string form;
  cpu::Engine engine = cpu::Engine::kInterpreter;
  std::map<std::string, Tally> by_class;
  // By "class: signature" (Outcome::Signature).
  std::map<std::string, FailureGroup> failures;
  std::vector<uint32_t> cycles;  // of every test, as captured
  // Documented tests the interpreter ran to their end: captured and modelled cycles.
  std::vector<std::pair<uint32_t, uint32_t>> timed;

  uint32_t MedianCycles() const;
  // Of the timed tests: the captured and the modelled median.
  uint32_t MedianTimedCaptured() const;
  uint32_t MedianModelled() const;
};

// What a suite's directory holds besides its test files.
struct SuiteFacts {
  SuiteMetadata metadata;
  std::set<std::string> revoked;  // hashes of withdrawn tests

  // metadata.json, and revocation_list.txt where there is one.
  static SuiteFacts Read(const std::string& directory);
  std::string ClassOf(const MooTest& test, FormFacts* facts) const;
};

// Runs one test on one engine and counts it into `result`, keeping up to
// `max_examples` examples per kind of failure.
void RunAndRecord(SingleStepRunner& runner, const SuiteFacts& facts, const MooTest& test, cpu::Engine engine,
                  size_t max_examples, FormResult& result);

struct SuiteRunOptions {
  std::string directory;  // *.MOO.gz (or *.MOO) and metadata.json
  std::vector<cpu::Engine> engines;
  std::set<std::string> forms;  // empty: all
  unsigned jobs = 1;            // worker processes
  size_t max_examples = 3;
};

// A form's modelled median cycles against the captured: the error in per cent, and
// whether it is within `tolerance` per cent.
double CycleError(const FormResult& r);
bool CyclesWithin(const FormResult& r, double tolerance = 10.0);
bool IsDocumented(const FormResult& r);

// The test files of a suite directory by form ("00", "80.3"), in the suite's order.
std::vector<std::pair<std::string, std::string>> SuiteFiles(const std::string& directory);

// Runs a whole suite directory in `jobs` worker processes (one machine each); the
// results per form and engine, in file order.
std::vector<FormResult> RunSuite(const SuiteRunOptions& options, Suite* suite);

}  // namespace vt::conformance
