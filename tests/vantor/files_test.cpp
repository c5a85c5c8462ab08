// What vantor does with the files a user names and the files it finds: links are
// written through and never replaced, special files and result files are refused,
// a bad result file is named and left out, screens that cannot be written count.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <nlohmann/json.hpp>

#include "tests/support/json_schema.h"
#include "vantor_process.h"

namespace vt::testing_vantor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

size_t ResultFiles(const TempDir& dir) {
  std::error_code ec;
  const fs::path results = dir.path() / "vantor" / "results";
  return size_t(std::distance(fs::directory_iterator(results, ec), fs::directory_iterator()));
}

// A short run on the virtual clock: one test, one result.
std::vector<std::string> QuickRun(std::vector<std::string> more) {
  std::vector<std::string> args{"run", "ALUSET008", "--quick", "--machine", "virtual.toml"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(FilesTest, ResultAndReportPathsGoThroughLinksAndSpecialFilesAreRefused) {
  TempDir dir("vantor-links");
  dir.Write("virtual.toml", kVirtualClock);
  fs::create_directories(dir.path() / "away");
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  fs::create_symlink("away/run.json", dir.path() / "run-link");
  fs::create_symlink("away/page.html", dir.path() / "page-link");
  fs::create_symlink("fifo", dir.path() / "fifo-link");
  fs::create_symlink("/dev/null", dir.path() / "null-link");

  VantorProcess run(QuickRun({"--json", "run-link"}), dir.path());
  ASSERT_EQ(run.Wait(), 0) << run.Err();
  VantorProcess report({"report", "run-link", "--html", "page-link"}, dir.path());
  ASSERT_EQ(report.Wait(), 0) << report.Err();
  for (const char* link : {"run-link", "page-link"}) EXPECT_TRUE(fs::is_symlink(dir.path() / link)) << link;
  EXPECT_EQ(nlohmann::json::parse(Slurp(dir.path() / "away" / "run.json"))["tests"].size(), 1u);
  EXPECT_NE(Slurp(dir.path() / "away" / "page.html").find("<!DOCTYPE html>"), std::string::npos);

  const struct {
    std::vector<std::string> args;
    std::string says;
  } refused[] = {
      {QuickRun({"--json", "fifo"}), "Cannot write the result file fifo: not a regular file: a pipe"},
      {QuickRun({"--json", "fifo-link"}), "Cannot write the result file fifo-link: not a regular file: fifo is a pipe"},
      {QuickRun({"--json", "null-link"}), "null-link: not a regular file: /dev/null is a character device"},
      {{"report", "run-link", "--html", "fifo-link"}, "fifo-link: not a regular file: fifo is a pipe"},
  };
  const size_t files = ResultFiles(dir);
  for (const auto& c : refused) {
    VantorProcess v(c.args, dir.path());
    EXPECT_EQ(v.Wait(), 2) << c.says;
    EXPECT_NE(v.Err().find(c.says), std::string::npos) << v.Err();
    EXPECT_EQ(v.Out().find("Test 1 of"), std::string::npos) << v.Out();
  }
  EXPECT_EQ(ResultFiles(dir), files) << "a run refused before its first test leaves no file";
  EXPECT_TRUE(fs::is_fifo(dir.path() / "fifo"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "null-link"));
}

TEST(FilesTest, AReportIsNeverWrittenOverAResultFile) {
  TempDir dir("vantor-report-over");
  dir.Write("virtual.toml", kVirtualClock);
  for (const char* out : {"a.json", "b.json"}) {
    VantorProcess run(QuickRun({"--json", out}), dir.path());
    ASSERT_EQ(run.Wait(), 0) << run.Err();
  }
  fs::create_symlink("a.json", dir.path() / "a-link");
  const std::string a = Slurp(dir.path() / "a.json"), b = Slurp(dir.path() / "b.json");
  const struct {
    std::vector<std::string> args;
    const char* over;
  } cases[] = {
      {{"report", "--html", "a.json", "b.json"}, "a.json"},    // the first input taken for the page
      {{"report", "a.json", "b.json", "--html", "b.json"}, "b.json"},
      {{"report", "b.json", "--html", "a-link"}, "a-link"},     // an input's link
      {{"report", "b.json", "--html", "a.json"}, "a.json"},     // a result file not read
  };
  for (const auto& c : cases) {
    VantorProcess v(c.args, dir.path());
    EXPECT_EQ(v.Wait(), 2) << c.over;
    EXPECT_NE(v.Err().find(std::string("The report is not written over the result file ") + c.over), std::string::npos)
        << v.Err();
    EXPECT_EQ(v.Out().find("Report written"), std::string::npos) << v.Out();
  }
  EXPECT_EQ(Slurp(dir.path() / "a.json"), a);
  EXPECT_EQ(Slurp(dir.path() / "b.json"), b);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "a-link"));
}

// The schema holds every field a run writes and catches what the format does not have;
// a file of a later format version is not read.
TEST(FilesTest, TheSchemaTellsAResultFileFromOnesThatDifferFromTheFormat) {
  TempDir dir("vantor-schema");
  dir.Write("virtual.toml", kVirtualClock);
  VantorProcess run(QuickRun({"--json", "good.json"}), dir.path());
  ASSERT_EQ(run.Wait(), 0) << run.Err();
  const auto good = nlohmann::json::parse(Slurp(dir.path() / "good.json"));
  const testing::JsonSchema schema(nlohmann::json::parse(Slurp(VT_RESULT_SCHEMA)));
  ASSERT_EQ(schema.Check(good), "");
  const std::pair<const char*, nlohmann::json> changes[] = {
      {"/metadata/format_version", 2},     {"/metadata/bogus", 1},          {"/tests/0/outcome", "maybe"},
      {"/results/0/value", -1},            {"/results/0/divisor", 70000},   {"/metadata/host/cores", "15"},
      {"/tests/0/duration_s", 1e300},      {"/summary/0/mean", "x"},
  };
  for (const auto& [pointer, value] : changes) {
    auto doc = good;
    doc[nlohmann::json::json_pointer(pointer)] = value;
    EXPECT_NE(schema.Check(doc), "") << pointer;
  }
  auto missing = good;
  missing["metadata"].erase("host");
  EXPECT_NE(schema.Check(missing), "");

  auto later = good;
  later["metadata"]["format_version"] = 2;
  std::ofstream((dir.path() / "later.json").string()) << later.dump();
  VantorProcess compare({"compare", "later.json", "good.json"}, dir.path());
  EXPECT_EQ(compare.Wait(), 2);
  EXPECT_NE(compare.Err().find("metadata.format_version is not a format this vantor reads"), std::string::npos)
      << compare.Err();
}

// `--json -` puts the result file alone on standard output (the rest goes to standard
// error, no file named "-"); `export` gives its figures as CSV with the exact raw values.
TEST(FilesTest, AResultFileGoesToStandardOutputAndExportsAsCsv) {
  TempDir dir("vantor-stdout");
  dir.Write("virtual.toml", kVirtualClock);
  VantorProcess run({"run", "ALUSET008", "MEMTIM001", "--quick", "--machine", "virtual.toml", "--json", "-"},
                    dir.path());
  ASSERT_EQ(run.Wait(), 0) << run.Err();
  const auto doc = nlohmann::json::parse(run.Out(), nullptr, false);
  ASSERT_FALSE(doc.is_discarded()) << run.Out();
  EXPECT_EQ(doc["metadata"]["complete"], true);
  EXPECT_EQ(doc["tests"].size(), 2u);
  EXPECT_NE(run.Err().find("ALUSET008 Prime number sieve"), std::string::npos) << run.Err();
  EXPECT_FALSE(fs::exists(dir.path() / "-"));

  dir.Write("run.json", run.Out());
  VantorProcess csv({"export", "run.json"}, dir.path());
  ASSERT_EQ(csv.Wait(), 0) << csv.Err();
  std::istringstream lines(csv.Out());
  std::string header, first;
  std::getline(lines, header);
  EXPECT_EQ(header, "group,test,id,name,run,value,divisor,unit,plain_value,plain_unit,measured,coarse,note,"
                    "injected_faults,on_memory\r");
  size_t rows = 0;
  bool quoted_name = false;
  for (std::string line; std::getline(lines, line); ++rows) {
    const auto& item = doc["results"][rows];
    const std::string value = item["value"].dump();
    EXPECT_NE(line.find(',' + value + ','), std::string::npos) << line;
    quoted_name |= line.find(",\"Extended memory read, 8-bit\",") != std::string::npos;
  }
  EXPECT_EQ(rows, doc["results"].size());
  EXPECT_TRUE(quoted_name) << csv.Out();
  VantorProcess over({"export", "run.json", "--out", "run.json"}, dir.path());
  EXPECT_EQ(over.Wait(), 2);
}

// A hostile or damaged result file: named with its field and left out by `results`
// and by a run's time estimate (which goes on), refused by compare and report.
TEST(FilesTest, ABadResultFileIsNamedWithItsFieldAndNeverStopsARun) {
  TempDir dir("vantor-bad-results");
  dir.Write("virtual.toml", kVirtualClock);
  VantorProcess first(QuickRun({"--json", "good.json"}), dir.path());
  ASSERT_EQ(first.Wait(), 0) << first.Err();
  const auto good = nlohmann::json::parse(Slurp(dir.path() / "good.json"));
  const fs::path results = dir.path() / "vantor" / "results";
  for (const auto& e : fs::directory_iterator(results)) fs::remove(e.path());
  const struct {
    const char* pointer;
    nlohmann::json value;
    const char* says;
  } cases[] = {
      {"/tests/0/succeeded", "yes", "tests[0].succeeded must be true or false"},
      {"/tests/0/duration_s", "long", "tests[0].duration_s must be a number of seconds from 0 to 1e7"},
      {"/results/0/name", 5, "results[0].name must be text"},
      {"/results/0/test", nullptr, "results[0].test must be text"},
      {"/results/0/divisor", "x", "results[0].divisor must be a whole number from 0 to 65535"},
      {"/results/0/value", -3, "results[0].value must be a whole number from 0 or null"},
      {"/metadata/runs", "two", "metadata.runs must be a whole number from 1"},
      {"/tests", nlohmann::json::object(), "tests must be a list"},
  };
  for (const auto& c : cases) {
    auto doc = good;
    doc[nlohmann::json::json_pointer(c.pointer)] = c.value;
    const std::string bad = (results / "20000101-000000-default.json").string();
    std::ofstream(bad) << doc.dump();
    VantorProcess list({"results"}, dir.path());
    EXPECT_EQ(list.Wait(), 0) << c.pointer << "\n" << list.Err();
    EXPECT_NE(list.Err().find(bad + " left out: " + c.says), std::string::npos) << list.Err();
    for (const char* command : {"compare", "report"}) {
      std::vector<std::string> args{command, bad, "good.json"};
      if (std::string(command) == "report") args.insert(args.end(), {"--html", "page.html"});
      VantorProcess v(args, dir.path());
      EXPECT_EQ(v.Wait(), 2) << command << " " << c.pointer;
      EXPECT_NE(v.Err().find(bad + " is not a result file: " + c.says), std::string::npos) << v.Err();
    }
    // The run's estimate reads the results directory: the bad file is named, the run goes on.
    VantorProcess run(QuickRun({}), dir.path());
    EXPECT_EQ(run.Wait(), 0) << c.pointer << "\n" << run.Err();
    EXPECT_NE(run.Err().find(bad + " left out: " + c.says), std::string::npos) << run.Err();
    EXPECT_EQ(ResultFiles(dir), 2u) << c.pointer;  // the bad file and the run's own
    for (const auto& e : fs::directory_iterator(results)) fs::remove(e.path());
  }
  // A folder stands for the result files in it: one without any says so.
  fs::create_directories(dir.path() / "folder.json");
  for (const char* command : {"compare", "report"}) {
    std::vector<std::string> args{command, "folder.json", "good.json"};
    if (std::string(command) == "report") args.insert(args.end(), {"--html", "page.html"});
    VantorProcess folder(args, dir.path());
    EXPECT_EQ(folder.Wait(), 2);
    EXPECT_EQ(folder.Err(), "vantor: folder.json holds no result files (*.json)\n") << command;
  }
}

// A run ended before its first test is over leaves no result file behind.
TEST(FilesTest, ARunEndedBeforeItsFirstTestLeavesNoResultFile) {
  TempDir dir("vantor-no-empty-file");
  VantorProcess v({"run", "ALUSET001", "--json", "out.json"}, dir.path(), dir.path().string());
  ASSERT_TRUE(WaitUntil([&] { return !ChildrenOf(v.pid()).empty(); }, 20s)) << v.Err();
  EXPECT_EQ(ResultFiles(dir), 0u) << "the run's file waits for its first test";
  kill(v.pid(), SIGTERM);
  EXPECT_EQ(v.Wait(), 128 + SIGTERM);
  EXPECT_EQ(ResultFiles(dir), 0u);
  EXPECT_FALSE(fs::exists(dir.path() / "out.json"));
}

TEST(FilesTest, ScreensThatCannotBeWrittenAreCheckedFirstAndCountAgainstTheirTest) {
  TempDir dir("vantor-screens");
  dir.Write("virtual.toml", kVirtualClock);
  const std::vector<std::string> glyphs{"run", "GLYPHS001", "--quick", "--machine", "virtual.toml", "--screens"};
  auto with = [&](const std::string& screens) {
    auto args = glyphs;
    args.push_back(screens);
    return args;
  };
  // Refused before the first test, with the reason.
  dir.Write("file", "");
  const struct {
    std::string screens, says;
  } refused[] = {
      {"/proc", "Cannot write screens to /proc: cannot create a file in /proc"},
      {"file", "Cannot write screens to file: not a directory"},
  };
  for (const auto& c : refused) {
    VantorProcess v(with(c.screens), dir.path());
    EXPECT_EQ(v.Wait(), 2) << c.screens;
    EXPECT_NE(v.Err().find(c.says), std::string::npos) << v.Err();
    EXPECT_EQ(v.Out().find("Test 1 of"), std::string::npos) << v.Out();
  }
  EXPECT_EQ(ResultFiles(dir), 0u);
  // A link to a directory not made yet: the directory is made where it leads.
  fs::create_symlink("shots", dir.path() / "shots-link");
  VantorProcess linked(with("shots-link"), dir.path());
  EXPECT_EQ(linked.Wait(), 0) << linked.Err();
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "shots" / "KORVA_GLYPHS001-final.png")) << linked.Err();
  EXPECT_TRUE(fs::is_symlink(dir.path() / "shots-link"));
  // A screen whose file cannot be written fails its test.
  fs::create_directories(dir.path() / "blocked" / "KORVA_GLYPHS001-final.png");
  auto args = with("blocked");
  args.insert(args.end(), {"--json", "out.json"});
  VantorProcess blocked(args, dir.path());
  EXPECT_EQ(blocked.Wait(), 1) << blocked.Err();
  EXPECT_NE(blocked.Out().find("Test GLYPHS001 ended with an error"), std::string::npos) << blocked.Out();
  EXPECT_EQ(blocked.Out().find("All tests produced their results"), std::string::npos) << blocked.Out();
  const auto doc = nlohmann::json::parse(Slurp(dir.path() / "out.json"));
  ASSERT_EQ(doc["tests"].size(), 1u);
  EXPECT_FALSE(doc["tests"][0]["succeeded"]);
  ASSERT_EQ(doc["tests"][0]["errors"].size(), 1u) << doc["tests"][0].dump();
  EXPECT_NE(doc["tests"][0]["errors"][0].get<std::string>().find(
                "Cannot write the screen blocked/KORVA_GLYPHS001-final.png: not a regular file: a directory"),
            std::string::npos)
      << doc["tests"][0].dump();
}

// A --set that no dialog used is the run's command-line error, not a fault of the test
// whose result was shown.
TEST(FilesTest, AnUnusedSettingIsAnErrorOfTheCommandLine) {
  TempDir dir("vantor-unused-set");
  dir.Write("virtual.toml", kVirtualClock);
  VantorProcess v(QuickRun({"--set", "Reps=2", "--json", "out.json"}), dir.path());
  EXPECT_EQ(v.Wait(), 1) << v.Err();
  const std::string said = "--set Reps=2 matches no field: the run showed no dialog";
  EXPECT_NE(v.Out().find("All tests produced their results\nError in the command line: " + said + "\n"),
            std::string::npos)
      << v.Out();
  EXPECT_EQ(v.Out().find("module fault"), std::string::npos) << v.Out();
  const auto doc = nlohmann::json::parse(Slurp(dir.path() / "out.json"));
  EXPECT_TRUE(doc["tests"][0]["succeeded"]) << doc["tests"][0].dump();
  EXPECT_EQ(doc["metadata"]["command_line_errors"], nlohmann::json::array({said}));
}

// A run on the period clock: the table says whose figures it shows, the file says which
// clock and model timed them, and the schema holds both.
TEST(FilesTest, APeriodRunSaysItsFiguresAreTheModelledMachines) {
  TempDir dir("vantor-period");
  dir.Write("xt.toml", "[machine]\nprocessor = \"8088\"\nextended_kb = 0\nxms = false\nclock = \"period\"\n");
  VantorProcess run({"run", "ALUSET008", "--quick", "--machine", "xt.toml", "--json", "xt.json"}, dir.path());
  ASSERT_EQ(run.Wait(), 0) << run.Err();
  EXPECT_NE(run.Out().find("Expected duration unknown: the tests' 0:00:01 of minimum time are the modelled machine's"),
            std::string::npos)
      << run.Out();
  EXPECT_NE(run.Out().find("Period clock: the figures are those of the modelled 8088 at 4.77273 MHz, period model 1, "
                           "not of this host\n"),
            std::string::npos)
      << run.Out();
  const auto doc = nlohmann::json::parse(Slurp(dir.path() / "xt.json"));
  EXPECT_EQ(doc["metadata"]["clock"],
            (nlohmann::json{{"kind", "period"}, {"period_model", 1}, {"processor", "8088"}, {"cpu_mhz", 4.772727}}));
  EXPECT_EQ(testing::JsonSchema(nlohmann::json::parse(Slurp(VT_RESULT_SCHEMA))).Check(doc), "");
}

}  // namespace
}  // namespace vt::testing_vantor
