// Both engines on a subset of the hardware-captured single-instruction suites (data/):
// every form must pass, except the forms data/known_failures.txt lists, which must
// still fail (a form that passes now comes off the list).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tools/conformance/known_failures.h"
#include "tools/conformance/single_step_runner.h"
#include "tools/conformance/subset.h"

namespace vt::conformance {
namespace {

using cpu::Engine;

const std::string kData = VT_CONFORMANCE_DATA;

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

void RunSubsetOf(Suite suite, Engine engine) {
  const std::string name = SuiteName(suite);
  const SubsetFiles subset = SubsetFiles::Read(kData, suite);
  ASSERT_FALSE(subset.tests.tests.empty());
  std::ifstream list(kData + "/known_failures.txt");
  const std::set<std::string> known = KnownFailures::Parse(list).Of(suite, engine);
  SingleStepRunner runner(suite);
  const auto forms = RunSubset(runner, subset, engine, 1);
  for (const std::string& form : known)
    EXPECT_TRUE(forms.count(form)) << name << " " << form << " is on the known failures but not in the subset";
  for (const auto& [form, result] : forms) {
    const uint32_t failed = FailedOutsideExceptions(result);
    uint32_t total = 0;
    for (const auto& [cls, t] : result.by_class) total += cls.starts_with("excepted") ? 0 : t.total;
    if (known.count(form))
      EXPECT_GT(failed, 0u) << name << " " << form << " passes now: take it off data/known_failures.txt";
    else
      EXPECT_EQ(failed, 0u) << name << " " << form << ": " << failed << " of " << total << " fail"
                            << Describe(result);
  }
}

class ConformanceTest : public testing::TestWithParam<Engine> {};

TEST_P(ConformanceTest, Intel8086SubsetPassesOutsideTheKnownFailures) { RunSubsetOf(Suite::k8086, GetParam()); }

TEST_P(ConformanceTest, Intel80286RealModeSubsetPassesOutsideTheKnownFailures) {
  RunSubsetOf(Suite::k80286, GetParam());
}

std::string EngineTestName(const testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::kTranslator ? "Translator" : "Interpreter";
}

INSTANTIATE_TEST_SUITE_P(Engines, ConformanceTest, testing::Values(Engine::kInterpreter, Engine::kTranslator),
                         EngineTestName);

}  // namespace
}  // namespace vt::conformance
