// What a run's summary and `vantor results` say of the tests: the build each ran in,
// and how each ended.
#include <gtest/gtest.h>

#include "platform/runtime/program.h"
#include "shell/report/results_table.h"
#include "shell/results/results_list.h"
#include "shell/run/shell_records.h"
#include "shell/texts/language_strings.h"

namespace vt {
namespace {

class SummaryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(strings_.Open(VT_LANGUAGE_FILE)); }
  TestRun Test(const char* group, const char* id) {
    TestRun t;
    t.group = group;
    t.outcome.id = id;
    return t;
  }
  // The language strings live in machine memory.
  rt::ProgramContext program_{sizeof(ShellData), Machine::Create(MachineProfile{})};
  LanguageStrings strings_;
  ShellTexts texts_{&strings_};
};

// MEMTIF reports MEMTIM's ids: its tests are named by its own group, and counted apart.
TEST_F(SummaryTest, TestsAreNamedByTheBuildTheyRanIn) {
  RunRecord record({{"profile", "at286"}}, 1, texts_);
  for (const char* group : {"MEMTIM", "MEMTIF"}) {
    TestRun absent = Test(group, "KORVA MEMTIM013");
    absent.outcome.not_applicable = "32-bit accesses need an 80386";
    record.Add(absent);
    TestRun cancelled = Test(group, "KORVA MEMTIM032");
    cancelled.outcome.cancelled = cancelled.outcome.acted = true;
    record.Add(cancelled);
  }
  const std::string table = ResultsTable(record, 1, texts_);
  for (const char* line : {"Test MEMTIM013 does not apply to this machine: 32-bit accesses need an 80386\n",
                           "Test MEMTIF013 does not apply to this machine: 32-bit accesses need an 80386\n",
                           "Test MEMTIF032 cancelled\n", "Not applicable on this machine: MEMTIM013, MEMTIF013\n",
                           "Tests without their results: MEMTIM032, MEMTIF032\n"})
    EXPECT_NE(table.find(line), std::string::npos) << line << table;
}

// The error decides failed, whoever then cancelled; a cancel without an error is the
// user's; a test whose figures all stand for nothing failed and says why.
TEST_F(SummaryTest, EachTestSaysHowItEnded) {
  const struct {
    const char* id;
    bool error, cancelled;
    std::vector<std::string> faults;
    const char* nothing;
    OutcomeKind kind;
    const char* line;
  } cases[] = {
      {"KORVA ALUSET001", true, true, {}, "", OutcomeKind::kFailed, "Test ALUSET001 ended with an error\n"},
      {"KORVA ALUSET002", true, true, {"the same error came back 3 times; the test was ended"}, "",
       OutcomeKind::kFailed, "Test ALUSET002 ended with an error; the same error came back 3 times; the test was ended\n"},
      {"KORVA ALUSET003", false, true, {}, "", OutcomeKind::kCancelled, "Test ALUSET003 cancelled\n"},
      {"KORVA MEMTIM004", false, false, {}, "No block was timed", OutcomeKind::kFailed,
       "Test MEMTIM004 measured nothing: No block was timed\n"},
  };
  RunRecord record({{"profile", "default"}}, 1, texts_);
  for (const auto& c : cases) {
    TestRun t = Test(std::string(c.id).substr(6, 6).c_str(), c.id);
    t.outcome.had_error = c.error;
    t.outcome.cancelled = c.cancelled;
    t.outcome.faults = c.faults;
    t.outcome.acted = true;
    t.outcome.measured_nothing = c.nothing;
    t.outcome.results = *c.nothing ? 1 : 0;
    EXPECT_EQ(t.outcome.Kind(), c.kind) << c.id;
    record.Add(t);
  }
  record.Add(Test("ALUSET", "KORVA ALUSET005"));  // reserved
  const std::string table = ResultsTable(record, 1, texts_);
  for (const auto& c : cases) EXPECT_NE(table.find(c.line), std::string::npos) << c.line << table;
  EXPECT_NE(table.find("Tests without their results: ALUSET001, ALUSET002, ALUSET003, MEMTIM004\n"),
            std::string::npos)
      << table;
  EXPECT_EQ(table.find("All tests"), std::string::npos) << table;
}

// `vantor results` counts outcomes; a file written before outcomes were kept still says
// which tests produced theirs and which were cancelled.
TEST_F(SummaryTest, TheListOfSavedFilesCountsOutcomes) {
  const auto test = [](const char* outcome, bool succeeded, bool cancelled) {
    nlohmann::json t{{"id", "KORVA X"}, {"succeeded", succeeded}, {"cancelled", cancelled}};
    if (*outcome) t["outcome"] = outcome;
    return t;
  };
  const nlohmann::json tests = {test("produced", true, false),       test("produced", true, false),
                                test("not applicable", false, false), test("reserved", false, false),
                                test("failed", false, true),          test("cancelled", false, true)};
  EXPECT_EQ(OutcomeCounts(tests, texts_), "2 produced, 1 not applicable, 1 reserved, 1 failed, 1 cancelled");
  const nlohmann::json older = {test("", true, false), test("", false, true), test("", false, false)};
  EXPECT_EQ(OutcomeCounts(older, texts_), "1 produced, 1 failed, 1 cancelled");

  SavedResults file{"/results/20270104-120000-default.json",
                    {{"metadata", {{"start", "2027-01-04T12:00:00+0000"}, {"profile", "default"},
                                   {"mode", "quick"}, {"runs", 2}}},
                     {"results", nlohmann::json::array()},
                     {"tests", tests}}};
  const std::string list = ResultsList({file}, texts_);
  EXPECT_NE(list.find("20270104-120000-default.json  2 produced, 1 not applicable"), std::string::npos) << list;
  EXPECT_EQ(list.find("/6"), std::string::npos) << "no fraction: " << list;
}

}  // namespace
}  // namespace vt
