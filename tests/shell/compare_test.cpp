// Comparisons of result files: what each cell says, which ratios count as a difference,
// the notes under the tables, and the files' own texts made safe for a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "shell/report/fleet.h"
#include "shell/report/fleet_report.h"
#include "shell/report/html_report.h"
#include "shell/report/result_compare.h"
#include "shell/results/results_list.h"
#include "shell/terminal/printable_text.h"
#include "tests/shell/language_test.h"
#include "tests/support/temp_dir.h"

namespace vt {
namespace {
namespace fs = std::filesystem;

nlohmann::json Item(const std::string& test, const std::string& id, uint64_t value, const char* unit_string = "5:3",
                    int divisor = 1) {
  const std::string group = id.substr(6, 6);
  return {{"group", group}, {"test", test}, {"id", id},         {"name", "Name of " + id.substr(6)},
          {"unit", "u"},    {"value", value}, {"unit_string", unit_string}, {"divisor", divisor}};
}

nlohmann::json TestEntry(const std::string& id, const char* outcome) {
  return {{"id", id}, {"group", id.substr(6, 6)}, {"outcome", outcome}, {"succeeded", std::string(outcome) == "produced"}};
}

SavedResults File(const std::string& name, nlohmann::json results, nlohmann::json tests, const std::string& host = "") {
  nlohmann::json meta{{"profile", "default"}, {"mode", "quick"}, {"start", "2026-12-20T10:00:00+0000"}};
  if (!host.empty()) meta["host"] = {{"name", host}};
  if (tests.is_null()) tests = nlohmann::json::array();
  return {"/results/" + name, {{"metadata", meta}, {"results", std::move(results)}, {"tests", std::move(tests)}}};
}

// The cell of `table` in the row of `label` that ends where the heading `heading` ends.
std::string CellUnder(const std::string& table, const std::string& heading, const std::string& label) {
  size_t at = table.find(" " + heading);
  while (at != std::string::npos && table[at + 1 + heading.size()] != ' ' && table[at + 1 + heading.size()] != '\n')
    at = table.find(" " + heading, at + 1);
  if (at == std::string::npos) return "(no heading " + heading + ")";
  const size_t head = table.rfind('\n', at) + 1;
  const size_t end = at + 1 + heading.size() - head;
  const size_t row = table.find("\n" + label + " ") + 1;
  if (row == 0) return "(no row " + label + ")";
  const std::string before = table.substr(row, end);
  return before.substr(before.find_last_of(' ') + 1);
}

// Three runs of the same tests: the first produced everything; in the second one test
// did not apply, one was cancelled, one failed, ALUSET010 ran on the coprocessor's
// emulation and STREAM timed memory; the third says the emulation on the test.
class ComparisonTest : public LanguageTest {
 protected:
  std::vector<SavedResults> Files() const {
    const auto all = [](auto&& extra) {
      nlohmann::json items{Item("KORVA MEMTIM001", "KORVA MEMTIM001", 456395, "11:4"),
                           Item("KORVA MEMTIM001", "KORVA MEMTIM002", 0x100000, "11:5"),
                           Item("KORVA MEMTIM023", "KORVA MEMTIM023", 9546539, "11:4"),
                           Item("KORVA ALUSET009", "KORVA ALUSET009", 30000),
                           Item("KORVA ALUSET010", "KORVA ALUSET010", 5000000)};
      for (int i = 129; i <= 131; ++i)
        items.push_back(Item("KORVA STREAM127", "KORVA STREAM" + std::to_string(i), 52030406, "8:2", 100));
      for (auto& item : items) extra(item);
      return items;
    };
    const nlohmann::json produced{TestEntry("KORVA MEMTIM001", "produced"), TestEntry("KORVA MEMTIM023", "produced"),
                                  TestEntry("KORVA ALUSET009", "produced"), TestEntry("KORVA ALUSET010", "produced"),
                                  TestEntry("KORVA STREAM127", "produced")};
    nlohmann::json ended = produced;
    ended[0] = TestEntry("KORVA MEMTIM001", "not applicable");
    ended[0]["reason"] = "The machine has no extended memory";
    ended[1] = TestEntry("KORVA MEMTIM023", "cancelled");
    ended[2] = TestEntry("KORVA ALUSET009", "failed");
    ended[2]["errors"] = {"Division by zero"};
    nlohmann::json second = nlohmann::json::array();
    for (auto item : all([](nlohmann::json& i) {
           if (i["test"] == "KORVA ALUSET010") i["emulated"] = true, i["value"] = 170000u;
           if (i["group"] == "STREAM") i["on_memory"] = "tmpfs";
         }))
      if (item["test"] != "KORVA MEMTIM001" && item["test"] != "KORVA MEMTIM023" && item["test"] != "KORVA ALUSET009")
        second.push_back(item);
    nlohmann::json third_tests = produced;
    third_tests[3]["emulated"] = "8087 emulator";
    return {File("a.json", all([](nlohmann::json&) {}), produced, "alpha"), File("b.json", second, ended, "beta"),
            File("c.json", all([](nlohmann::json&) {}), third_tests, "gamma")};
  }
};

TEST_F(ComparisonTest, ATestWithoutItsFiguresShowsHowItEndedAndFiguresSayWhatTheyRestOn) {
  const auto files = Files();
  const auto items = CompareResults(files);
  const std::string table = CompareTable(items, files, *texts_);
  const struct {
    const char* label;
    const char* cell;  // in file [2]
  } cells[] = {
      {"MEMTIM001", "n/a"}, {"MEMTIM002", "n/a"}, {"MEMTIM023", "cancelled"}, {"ALUSET009", "failed"},
      {"ALUSET010", "1700.00"}, {"STREAM129", "520304.06"},
  };
  for (const auto& c : cells) EXPECT_EQ(CellUnder(table, "[2]", c.label), c.cell) << c.label << "\n" << table;
  const std::string said[] = {
      "Test MEMTIM001 does not apply to this machine: The machine has no extended memory\n",
      "Test MEMTIM023 cancelled\n",
      "Test ALUSET009 ended without a result: Division by zero\n",
      "STREAM129\u2013STREAM131: timed on memory (tmpfs), not on storage\n",
      "ALUSET010 Name of ALUSET010: computed by the software emulation of the coprocessor\n",
  };
  for (const auto& line : said) {
    EXPECT_NE(table.find("  [2] " + line), std::string::npos) << line << "\n" << table;
    EXPECT_EQ(table.find("  [1] " + line), std::string::npos) << line;
  }
  EXPECT_NE(table.find("  [3] ALUSET010 Name of ALUSET010: 8087 emulator\n"), std::string::npos) << table;

  // Host by host, on the page of many hosts and on the page of files, the same.
  const std::vector<std::string> hosts = HostNames(files);
  const std::string fleet = FleetTable(items, files, hosts, *texts_);
  EXPECT_EQ(CellUnder(fleet, "beta", "MEMTIM001"), "n/a") << fleet;
  EXPECT_NE(fleet.find("  beta Test MEMTIM023 cancelled\n"), std::string::npos) << fleet;
  EXPECT_NE(fleet.find("  beta STREAM129\u2013STREAM131: timed on memory (tmpfs)"), std::string::npos) << fleet;
  for (const std::string& page : {FleetReport(items, files, hosts, *texts_), HtmlReport(items, files, *texts_)}) {
    EXPECT_NE(page.find(">n/a<"), std::string::npos);
    EXPECT_NE(page.find(">cancelled<"), std::string::npos);
    EXPECT_NE(page.find("Test MEMTIM001 does not apply to this machine: The machine has no extended memory"),
              std::string::npos);
    EXPECT_NE(page.find("timed on memory (tmpfs), not on storage"), std::string::npos);
    EXPECT_NE(page.find("computed by the software emulation of the coprocessor"), std::string::npos);
  }
}

// How each test ended, from its outcome, or in files written before tests named theirs,
// from its flags; what went wrong is its module fault, else its error box, else its
// last line. Tests that produced their figures or are reserved are no ends.
TEST(TestEndsTest, EveryTestWithoutItsFiguresOnceWithItsReason) {
  const nlohmann::json tests = nlohmann::json::parse(R"([
    {"id": "KORVA ALUSET001", "outcome": "produced"},
    {"id": "KORVA ALUSET005", "outcome": "reserved"},
    {"id": "KORVA MEMTIM001", "group": "MEMTIF", "outcome": "not applicable", "reason": "no XMS"},
    {"id": "KORVA MEMTIM001", "group": "MEMTIF", "outcome": "not applicable", "reason": "no XMS", "run": 2},
    {"id": "KORVA ALUSET007", "outcome": "failed", "faults": ["stack overflow"], "errors": ["Box"]},
    {"id": "KORVA ALUSET008", "outcome": "failed", "faults": [], "errors": ["Division by zero"]},
    {"id": "KORVA ALUSET009", "outcome": "failed", "last_status": "Sieve stopped"},
    {"id": "KORVA STREAM001", "succeeded": false, "cancelled": true},
    {"id": "KORVA STREAM022", "succeeded": false, "reason": "no disk"},
    {"id": "KORVA STREAM043", "succeeded": false},
    {"id": "KORVA STREAM064", "succeeded": true}
  ])");
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> expected{
      {"MEMTIF", "KORVA MEMTIM001", "not applicable", "no XMS"},
      {"ALUSET", "KORVA ALUSET007", "failed", "stack overflow"},
      {"ALUSET", "KORVA ALUSET008", "failed", "Division by zero"},
      {"ALUSET", "KORVA ALUSET009", "failed", "Sieve stopped"},
      {"STREAM", "KORVA STREAM001", "cancelled", ""},
      {"STREAM", "KORVA STREAM022", "not applicable", "no disk"},
      {"STREAM", "KORVA STREAM043", "failed", ""},
  };
  std::vector<std::tuple<std::string, std::string, std::string, std::string>> ends;
  for (const auto& e : TestEnds(File("a.json", nlohmann::json::array(), tests)))
    ends.emplace_back(e.group, e.test, e.outcome, e.reason);
  EXPECT_EQ(ends, expected);
}

// One count of a coarse figure's clock moves it by 1 ÷ (counts − 1): a ratio within
// that is no difference; on a single count nothing can be told.
TEST_F(ComparisonTest, ARatioOfCoarseFiguresIsFlaggedOnlyBeyondTheirCounts) {
  const struct {
    std::optional<uint64_t> counts_a, counts_b;
    uint64_t b;  // a is 100
    bool flagged;
  } cases[] = {
      {std::nullopt, std::nullopt, 110, true},  // fine figures: beyond 5 %
      {2, 2, 150, false},                       // ±100 % each
      {36, 36, 150, true},                      // ±3 % each: 50 % is real
      {1, std::nullopt, 300, false},            // a single count
      {50, std::nullopt, 106, false},           // 5 % and 2 % for the count
      {50, std::nullopt, 108, true},
  };
  for (const auto& c : cases) {
    const auto file = [](const char* name, uint64_t value, std::optional<uint64_t> counts) {
      nlohmann::json item = Item("KORVA ALUSET007", "KORVA ALUSET007", value);
      if (counts) item["basis"] = {{"counts", *counts}, {"clock", "tick"}, {"resolution_s", 0.0549}};
      return File(name, {item}, {TestEntry("KORVA ALUSET007", "produced")});
    };
    const auto items = CompareResults({file("a.json", 100, c.counts_a), file("b.json", c.b, c.counts_b)});
    ASSERT_TRUE(items[0].ratios[1]);
    EXPECT_EQ(items[0].flagged[1], c.flagged) << c.counts_a.value_or(0) << " " << c.counts_b.value_or(0) << " " << c.b;
  }
}

// A 20-digit value widens its column and keeps the ratio beside it; an address has no
// ratio.
TEST_F(ComparisonTest, WideValuesKeepTheColumnsAndAddressesHaveNoRatio) {
  const std::vector<SavedResults> files{
      File("a.json", {Item("KORVA MEMTIM019", "KORVA MEMTIM019", 18446744073709551615u, "11:4"),
                      Item("KORVA MEMTIM001", "KORVA MEMTIM002", 0x100000, "11:5")}, {}),
      File("b.json", {Item("KORVA MEMTIM019", "KORVA MEMTIM019", 1, "11:4"),
                      Item("KORVA MEMTIM001", "KORVA MEMTIM002", 0x200000, "11:5")}, {}),
  };
  const auto items = CompareResults(files);
  EXPECT_FALSE(items[1].ratios[1]) << "an address is no measurement";
  const std::string table = CompareTable(items, files, *texts_);
  EXPECT_EQ(CellUnder(table, "[1]", "MEMTIM019"), "18446744073709551615") << table;
  EXPECT_EQ(CellUnder(table, "Ratio", "MEMTIM019"), "5.4e-20") << table;
  EXPECT_EQ(CellUnder(table, "Ratio", "MEMTIM002"), "-") << table;
  const std::string fleet = FleetTable(items, files, {"alpha", "beta"}, *texts_);
  EXPECT_EQ(CellUnder(fleet.substr(fleet.find("Ratio to alpha")), "beta", "MEMTIM019"), "5.4e-20*") << fleet;
  EXPECT_EQ(fleet.find("MEMTIM002", fleet.find("Ratio to alpha")), std::string::npos) << fleet;
}

TEST(PrintableTextTest, ControlCharactersAndBytesThatAreNoTextAreEscaped) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"lab01", "lab01"},
      {"Z\u00FCrich 5 \u00B5s \u00D7", "Z\u00FCrich 5 \u00B5s \u00D7"},
      {"\x1B[2J", "\\x1B[2J"},
      {"a\nb\tc\r", "a\\nb\\tc\\r"},
      {"\x1B]0;title\a", "\\x1B]0;title\\x07"},
      {"\x7F", "\\x7F"},
      {"\xC2\x9B" "31m", "\\x9B31m"},          // the C1 control sequence introducer
      {"evil\u202Etxt.exe", "evil\\u202Etxt.exe"},  // a right-to-left override
      {"\xFF\xC3", "\\xFF\\xC3"},              // no UTF-8: a stray byte, a cut sequence
      {"\xC0\xAF", "\\xC0\\xAF"},              // an overlong '/'
      {std::string("a\0b", 3), "a\\x00b"},
      {"two\nlines\bback", "two\\nlines\\x08back"},
      {"bad \xe0\x80\x80", "bad \\xE0\\x80\\x80"},  // an overlong NUL
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrintableText(c.text), c.shown) << c.shown;
    EXPECT_EQ(NeedsEscaping(c.text), c.text != c.shown) << c.shown;
  }
  EXPECT_EQ(PrintableText("box\n\x1b[31mline", 0, true), "box\n\\x1B[31mline");  // a message keeps its lines
  EXPECT_EQ(PrintableText(std::string(100, 'x'), 10), std::string(9, 'x') + "\u2026");
  EXPECT_EQ(PrintableText("\x1B\x1B\x1B", 8), "\\x1B\\x1\u2026");
  EXPECT_EQ(PrintableText("exactly10!", 10), "exactly10!");
}

// Texts read from result files reach the terminal escaped and cut: the host, profile,
// item names and reasons, whatever a file holds.
TEST_F(TempDir, TextsOfResultFilesAreShownEscapedAndCut) {
  const std::string hostile = "\x1B[2J\x1B]0;owned\a\nline";
  auto a = File("a.json", {Item("KORVA ALUSET007", "KORVA ALUSET007", 100)}, {}, hostile);
  auto b = File("b.json", {Item("KORVA ALUSET007", "KORVA ALUSET007", 200)},
                {TestEntry("KORVA ALUSET008", "not applicable")}, std::string(1 << 20, 'h'));
  a.doc["metadata"]["profile"] = "p\x1B[31m";
  a.doc["results"][0]["name"] = "sort\nsieve";
  b.doc["tests"][0]["reason"] = "no\x1B[5m" + std::string(1 << 20, 'r');
  std::ofstream(dir_ / "a.json") << a.doc.dump();
  std::ofstream(dir_ / "b.json") << b.doc.dump();
  ShellTexts texts(nullptr);
  const auto files = LoadComparedFiles({(dir_ / "a.json").string(), (dir_ / "b.json").string()}, texts);
  const auto items = CompareResults(files);
  const auto hosts = HostNames(files);
  EXPECT_EQ(hosts[0], "\\x1B[2J\\x1B]0;owned\\x07\\nline");
  EXPECT_EQ(hosts[1], std::string(kLongestHostName - 1, 'h') + "\u2026");
  for (const std::string& out : {CompareTable(items, files, texts), FleetTable(items, files, hosts, texts)}) {
    for (char c : out) EXPECT_TRUE(c == '\n' || uint8_t(c) >= 0x20) << "control " << int(c) << " in\n" << out;
    EXPECT_NE(out.find("sort\\nsieve"), std::string::npos) << out;
    EXPECT_LT(out.size(), 4000u) << "a long name is cut, not spread over the table";
  }
  EXPECT_NE(CompareTable(items, files, texts).find("(p\\x1B[31m, quick"), std::string::npos);
  EXPECT_LT(FleetReport(items, files, hosts, texts).size(), 20000u);
  // `vantor results` reads the files as they are and escapes what it shows.
  SavedResults raw = a;
  raw.path = "/r/x\x1B[2J.json";
  const std::string list = ResultsList({raw}, texts);
  EXPECT_NE(list.find("p\\x1B[31m"), std::string::npos) << list;
  EXPECT_NE(list.find("x\\x1B[2J.json"), std::string::npos) << list;
}

}  // namespace
}  // namespace vt
