// Both engines on a subset of the hardware-captured single-instruction suites (data/):
// every form must pass, except the forms data/known_failures.txt lists, which must
// still fail (a form that passes now comes off the list).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "tools/conformance/moo_file.h"
#include "tools/conformance/single_step_runner.h"
#include "tools/conformance/suite_run.h"

namespace vt::conformance {
namespace {

using cpu::Engine;

const std::string kData = VT_CONFORMANCE_DATA;

// "SUITE FORM [ENGINE]" lines (no engine: both); '#' starts a comment.
std::set<std::string> KnownFailures(const std::string& suite, Engine engine) {
  std::set<std::string> forms;
  std::ifstream in(kData + "/known_failures.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    std::string s, form, e;
    if (!(words >> s >> form) || s != suite) continue;
    if (!(words >> e) || e == cpu::EngineName(engine)) forms.insert(form);
  }
  return forms;
}

// What failed in a form, a line per kind with one example.
std::string Describe(const FormResult& r) {
  std::string s;
  for (const auto& [kind, g] : r.failures) {
    if (kind.starts_with("excepted")) continue;
    s += "\n  " + std::to_string(g.count) + " x " + kind;
    if (g.flags) s += " (" + FlagNames(g.flags) + ")";
    if (!g.examples.empty()) s += "\n    " + g.examples[0];
  }
  return s;
}

void RunSubset(Suite suite, Engine engine) {
  const std::string name = SuiteName(suite);
  SuiteFacts facts{SuiteMetadata::Read(kData + "/" + name + "-metadata.json"), {}};
  const MooFile file = ReadMooFile(kData + "/" + name + ".moo.gz");
  ASSERT_FALSE(file.tests.empty());
  const std::set<std::string> known = KnownFailures(name, engine);
  SingleStepRunner runner(suite);
  std::map<std::string, FormResult> forms;
  for (const MooTest& test : file.tests) RunAndRecord(runner, facts, test, engine, 1, forms[test.form]);
  for (const std::string& form : known)
    EXPECT_TRUE(forms.count(form)) << name << " " << form << " is on the known failures but not in the subset";
  for (const auto& [form, result] : forms) {
    uint32_t failed = 0, total = 0;
    for (const auto& [cls, t] : result.by_class)
      if (!cls.starts_with("excepted")) failed += t.total - t.passed, total += t.total;
    if (known.count(form))
      EXPECT_GT(failed, 0u) << name << " " << form << " passes now: take it off data/known_failures.txt";
    else
      EXPECT_EQ(failed, 0u) << name << " " << form << ": " << failed << " of " << total << " fail" << Describe(result);
  }
}

class ConformanceTest : public testing::TestWithParam<Engine> {};

TEST_P(ConformanceTest, Intel8086SubsetPassesOutsideTheKnownFailures) { RunSubset(Suite::k8086, GetParam()); }

TEST_P(ConformanceTest, Intel80286RealModeSubsetPassesOutsideTheKnownFailures) {
  RunSubset(Suite::k80286, GetParam());
}

std::string EngineTestName(const testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::kTranslator ? "Translator" : "Interpreter";
}

INSTANTIATE_TEST_SUITE_P(Engines, ConformanceTest, testing::Values(Engine::kInterpreter, Engine::kTranslator),
                         EngineTestName);

}  // namespace
}  // namespace vt::conformance
