// The shell's result files and what it makes of them: plain units, the atomic rewrite,
// statistics over repeated runs, comparisons, the HTML report and the host facts.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/runtime/program.h"
#include "shell/report/html_report.h"
#include "shell/report/result_compare.h"
#include "shell/report/results_table.h"
#include "shell/report/text_columns.h"
#include "shell/results/atomic_file.h"
#include "shell/results/host_facts.h"
#include "shell/results/run_record.h"
#include "shell/results/run_statistics.h"
#include "shell/results/saved_results.h"
#include "shell/results/unit_conversion.h"
#include "shell/run/run_progress.h"
#include "shell/run/shell_records.h"
#include "shell/terminal/printable_text.h"
#include "shell/texts/language_strings.h"
#include "tests/shell/language_test.h"
#include "tests/support/temp_dir.h"

namespace vt {
namespace {
namespace fs = std::filesystem;

// Packs two numbers into one string id, m in the upper 16 bits and n in the lower: Id(8, 2) is
// 0x00080002. n must stay below 65536 or it would run into m.
constexpr uint32_t Id(uint32_t m, uint32_t n) { return m << 16 | n; }

TEST_F(LanguageTest, RawValuesShowInTheirPlainUnits) {
  const struct {
    uint32_t unit;
    const char* item;
    uint64_t value;
    // 0 means that no divisor is given, and the scale then follows from the unit and the item:
    // 305306 under 5:3 still becomes 3053.06.
    uint16_t divisor;
    const char* value_text;
    const char* unit_text;
  } cases[] = {
      {Id(8, 2), "KORVA STREAM005", 248673, 100, "2486.73", "KB/s"},        // hundredths of KB/s
      {Id(8, 2), "KORVA STREAM005", 5, 100, "0.05", "KB/s"},                // leading zeros of the fraction
      {Id(5, 3), "KORVA ALUSET007", 305306, 0, "3053.06", "per second"},    // a rate times 100
      {Id(5, 4), "KORVA ALUSET001", 2256979, 0, "2256979", "mix score"},    // no rule: as it is
      {Id(7, 3), "KORVA SEEKER001", 1234, 0, "12.34", "ms"},                // hundredths of a ms
      {Id(9, 3), "KORVA PIXELS001", 76750, 0, "7675000", "pixels per second"},  // fills: per 1/100 s
      {Id(9, 3), "KORVA PIXELS004", 921600, 0, "9216000", "pixels per second"}, // copies: ten times that
      {Id(10, 3), "KORVA GLYPHS003", 160000, 0, "1600000", "characters per second"},
      {Id(11, 4), "KORVA MEMTIM001", 4773, 0, "4773", "KB/s"},
      {Id(11, 5), "KORVA MEMTIM002", 0x100000, 0, "0x00100000", "address"},
      {Id(9, 3), "KORVA PIXELS002", 4294967295u, 0, "429496729500", "pixels per second"},  // no overflow
      {Id(9, 3), "KORVA PIXELS004", 8600000000u, 0, "86000000000", "pixels per second"},   // past 2^32, whole
      {Id(1, 20), "KORVA TSTMOD001", 1234, 10, "123.4", "u"},               // the catalog's divisor
  };
  for (const auto& c : cases) {
    // The unit text the module itself supplies. Two rows expect it back unchanged; the others get
    // the marker "u", so a unit the shell should have named itself would show up as "u". The last
    // row has no unit rule and does expect "u".
    const std::string module_unit = c.unit == Id(5, 4) ? "mix score" : c.unit == Id(11, 5) ? "address" : "u";
    // The value goes in with 64 bits, which the scaling needs: 4294967295 times 100 is
    // 429496729500, and 8600000000 does not fit 32 bits even before it is multiplied by ten.
    const ReadableValue r = MakeReadable(c.value, c.unit, c.item, c.divisor, module_unit, *texts_);
    EXPECT_EQ(r.value, c.value_text) << c.item << " " << c.value;
    EXPECT_EQ(r.unit, c.unit_text) << c.item;
  }
  // Besides the text there is the same figure as a double, for callers that calculate with it.
  EXPECT_DOUBLE_EQ(MakeReadable(248673, Id(8, 2), "KORVA STREAM005", 100, "", *texts_).number, 2486.73);
}

TEST_F(LanguageTest, TheGermanFileGivesGermanUnitsAndLines) {
  TearDown();
  Open(VT_LANGUAGE_FILE_DE);
  EXPECT_EQ(MakeReadable(305306, Id(5, 3), "KORVA ALUSET007", 0, "", *texts_).unit, "pro Sekunde");
  RunProgress progress(*texts_, {std::nullopt, 2.0});
  EXPECT_EQ(progress.Line(61, 1), "Test 1 von 2  0:01:01 vergangen  Restzeit unbekannt");
}

// Before the first test: the run's duration, or on a virtual clock what its minimum times
// take in clock steps (a step of 1 us makes 10 s of minimum time ten million of them).
TEST_F(LanguageTest, TheRunSaysItsExpectedDurationFirst) {
  const std::vector<PlannedTime> plan{{"A", 182}, {"B", 0}, {"C", 364}};
  EXPECT_EQ(ExpectedDurationText(plan, {{"B", 30.0}}, 1, true, 10000, *texts_), "Expected duration: about 0:01:00");
  EXPECT_EQ(ExpectedDurationText(plan, {}, kQuickFactor, true, 10000, *texts_),
            "Expected duration: at least 0:00:03 (tests with neither a minimum time nor an earlier run: 1)");
  EXPECT_EQ(ExpectedDurationText(plan, {{"C", 4.0}}, 1, false, 1, *texts_),
            "Expected duration unknown: the virtual clock moves 1 microseconds at every clock read and DOS call, "
            "so the tests' 0:00:10 of minimum time take 9996423 of them, as fast as this host does them");
}

// A list longer than any fixed buffer (a suite ended early) is said whole.
TEST_F(LanguageTest, ALongListIsSaidWhole) {
  std::string ids;
  // Eighty ids of 15 characters and 79 separators of two make 1358 characters.
  for (int i = 1; i <= 80; ++i) ids += (i > 1 ? ", KORVA STREAM" : "KORVA STREAM") + std::to_string(100 + i);
  EXPECT_EQ(texts_->Say(text::kTestsWithoutResults, ids.c_str()), "Tests without their results: " + ids);
}

TEST(StringIdTest, ReadsBackWhatItWrites) {
  EXPECT_EQ(ParseStringId(StringIdText(Id(8, 2))), Id(8, 2));
  // 0 is the answer for text that is no id. The list covers missing parts, a part that is no
  // number, trailing characters, and 70000, which does not fit the 16 bits of the upper half.
  for (const char* bad : {"", "8", "8:", "x:2", "8:2x", "70000:1"}) EXPECT_EQ(ParseStringId(bad), 0u) << bad;
}

TEST_F(TempDir, AResultFileIsReplacedWholeAndNothingElseStays) {
  const fs::path file = dir_ / "run.json";
  // AtomicFile reports by string: empty means success, anything else is the reason for the
  // failure.
  EXPECT_EQ(AtomicFile::CheckWritable(file.string()), "");
  EXPECT_EQ(Entries(), 0u);  // the check leaves nothing behind
  EXPECT_EQ(AtomicFile::Write(file.string(), "first\n"), "");
  // The second write meets an existing file, so this is the replacing case; the first one was the
  // creating case.
  EXPECT_EQ(AtomicFile::Write(file.string(), "second\n"), "");
  EXPECT_EQ(Read(file), "second\n");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(TempDir, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  const fs::path file = dir_ / "run.json";
  ASSERT_EQ(AtomicFile::Write(file.string(), "old\n"), "");
  // A file-size limit stands in for a full disk: write() fails part way.
  const pid_t child = fork();
  if (child == 0) {
    // By default SIGXFSZ kills the process. Ignored, it lets write() return the error EFBIG, whose
    // text is "File too large".
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    // 100000 bytes against a limit of 4096: the start of the data still fits, so the failure comes
    // with a partly written file.
    const std::string reason = AtomicFile::Write(file.string(), std::string(100000, 'x'));
    // The exit code carries the verdict, since a failed EXPECT in the child would not reach the
    // parent's test result. _exit skips the exit handlers and the flushing of stdio buffers
    // inherited from the parent.
    _exit(reason.find("write") == 0 && reason.find("File too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // WIFEXITED comes first because the exit status means nothing if a signal ended the child.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Read(file), "old\n");
  EXPECT_EQ(Entries(), 1u);  // the temporary file is gone
}

TEST_F(TempDir, PathsThatCannotTakeAResultFileAreRefusedWithTheReason) {
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {
      {(dir_ / "missing" / "run.json").string(), "No such file or directory"},
      {"/proc/version", "cannot create a file in /proc"},
      {dir_.string(), "not a regular file"},
      {"/dev/null", "not a regular file"},
      {"", "no file name"},
  };
  for (const auto& c : cases) {
    // The early check and the write itself must refuse a path for the same reason, so that a run
    // learns at its start what would otherwise fail at its end.
    EXPECT_NE(AtomicFile::CheckWritable(c.path).find(c.reason), std::string::npos) << c.path;
    EXPECT_NE(AtomicFile::Write(c.path, "x").find(c.reason), std::string::npos) << c.path;
  }
  // Neither call created the missing directory or left a file beside it.
  EXPECT_EQ(Entries(), 0u);
}

// A link is written through: the file it leads to is replaced (in its own directory)
// and the link stays; a link to a device or a pipe, or a loop, is refused and left.
TEST_F(TempDir, ALinkIsWrittenThroughAndNeverReplacedItself) {
  const fs::path away = dir_ / "away";
  fs::create_directories(away);
  std::ofstream(away / "old.json") << "old\n";
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_symlink(away / "old.json", dir_ / "to-file");
  // A relative target is resolved from the directory that holds the link, not from the working
  // directory of the process.
  fs::create_symlink("away/new.json", dir_ / "to-nothing");  // relative, to a file not made yet
  // Two links in a row: to-link leads to to-file, which leads to away/old.json.
  fs::create_symlink("to-file", dir_ / "to-link");
  fs::create_symlink("/dev/null", dir_ / "to-device");
  fs::create_symlink(dir_ / "fifo", dir_ / "to-fifo");
  fs::create_symlink("loop", dir_ / "loop");
  const struct {
    const char* link;
    const char* reason;  // "" when written
    // Where the text must arrive; left empty for the rows that are refused.
    fs::path written;
  } cases[] = {
      {"to-file", "", away / "old.json"},
      {"to-nothing", "", away / "new.json"},
      {"to-link", "", away / "old.json"},
      {"to-device", "not a regular file: /dev/null is a character device", {}},
      {"to-fifo", "fifo is a pipe", {}},
      {"fifo", "not a regular file: a pipe", {}},
      {"loop", "too many levels of symbolic links", {}},
  };
  for (const auto& c : cases) {
    const std::string path = (dir_ / c.link).string();
    EXPECT_NE(AtomicFile::CheckWritable(path).find(c.reason), std::string::npos) << c.link;
    // The text is the link's own name, so a file shared by two rows still shows which write
    // reached it. to-file and to-link both end in old.json, and the content is read back before
    // the next row overwrites it.
    const std::string reason = AtomicFile::Write(path, std::string(c.link) + "\n");
    if (*c.reason) {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << c.link << ": " << reason;
    } else {
      EXPECT_EQ(reason, "") << c.link;
      EXPECT_EQ(Read(c.written), std::string(c.link) + "\n") << c.link;
    }
  }
  // is_symlink looks at the entry itself without following it, so it also works for the loop and
  // would notice a link replaced by a regular file.
  for (const char* link : {"to-file", "to-nothing", "to-link", "to-device", "to-fifo", "loop"})
    EXPECT_TRUE(fs::is_symlink(dir_ / link)) << link;
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  // Entries counts the top level of dir_: the six links, the pipe and the directory away.
  EXPECT_EQ(Entries(), 8u);  // no temporary file is left
  // old.json and new.json. The replacement is prepared next to the real target, so a leftover
  // temporary file would show here and not in dir_.
  EXPECT_EQ(size_t(std::distance(fs::directory_iterator(away), fs::directory_iterator())), 2u);
}

// As the kernel's protected links rule: another user's link in /tmp is not followed.
TEST_F(TempDir, AnotherUsersLinkInASharedDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  const fs::path shared = dir_ / "shared";
  fs::create_directories(shared);
  // Writable for everybody plus the sticky bit is what makes a directory shared in the sense of
  // the rule, as /tmp is.
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  std::ofstream(dir_ / "victim") << "keep\n";
  fs::create_symlink(dir_ / "victim", shared / "trap.json");
  // lchown changes the owner of the link itself; chown would follow it and give away the victim
  // file. Any user other than root would do here.
  ASSERT_EQ(lchown((shared / "trap.json").c_str(), 4242, 4242), 0);
  const std::string reason = AtomicFile::Write((shared / "trap.json").string(), "x");
  EXPECT_NE(reason.find("is a link in a shared directory that belongs to another user"), std::string::npos) << reason;
  // The refusal must come before anything is written through the link.
  EXPECT_EQ(Read(dir_ / "victim"), "keep\n");
  fs::create_symlink(dir_ / "victim", shared / "mine.json");  // root's own link is followed
  EXPECT_EQ(AtomicFile::Write((shared / "mine.json").string(), "new\n"), "");
  EXPECT_EQ(Read(dir_ / "victim"), "new\n");
}

TEST(RunStatisticsTest, MeanRangeAndRelativeSpread) {
  // The deviations from the mean 12 are -2, 0 and 2. Their squares add up to 8, divided by n - 1 =
  // 2 that is 4, and the root is 2, or 16.67 % of the mean.
  const RunStatistics s = Summarize({10, 12, 14});
  EXPECT_EQ(s.runs, 3u);
  EXPECT_DOUBLE_EQ(s.mean, 12);
  EXPECT_DOUBLE_EQ(s.min, 10);
  EXPECT_DOUBLE_EQ(s.max, 14);
  EXPECT_NEAR(s.rsd_percent, 100.0 * 2 / 12, 1e-9);  // sample deviation 2
  // One run has no spread: n - 1 would be 0, so the result is set to 0 and not left to a division.
  EXPECT_DOUBLE_EQ(Summarize({7}).rsd_percent, 0);
  // A mean of 0 cannot be divided by either, and the relative spread is again 0.
  EXPECT_DOUBLE_EQ(Summarize({0, 0}).rsd_percent, 0);
  // No values at all is valid input and shows as a count of 0.
  EXPECT_EQ(Summarize({}).runs, 0u);
}

// A result file as the shell writes it, with one value per run for each item.
SavedResults File(const std::string& name, const std::vector<std::pair<std::string, std::vector<uint32_t>>>& items) {
  // Built in memory; the path is a label and nothing is read from disk.
  SavedResults f;
  f.path = "/results/" + name;
  f.doc = {{"metadata", {{"profile", "default"}, {"mode", "quick"}, {"start", "2026-12-20T10:00:00+0000"}}},
           {"results", nlohmann::json::array()},
           {"tests", nlohmann::json::array()}};
  // Runs are numbered from 1, as in a saved file. The unit 5:3 means a rate times 100, so a raw
  // 10000 shows as 100.00 in the tables and reports below.
  for (const auto& [id, values] : items)
    for (size_t run = 0; run < values.size(); ++run)
      f.doc["results"].push_back({{"test", id}, {"id", id}, {"name", "Name of " + id}, {"unit", "per second x 100"},
                                  {"unit_string", "5:3"}, {"value", values[run]}, {"run", run + 1}});
  return f;
}

TEST(CompareTest, RatiosToTheFirstFileAndFlagsBeyondTheSpread) {
  const std::vector<SavedResults> files{
      File("a.json", {{"KORVA ALUSET007", {100}}, {"KORVA ALUSET008", {100}}, {"KORVA ALUSET009", {100, 120}},
                      {"KORVA ALUSET010", {100, 120}}, {"KORVA ALUSET001", {50}}}),
      File("b.json", {{"KORVA ALUSET007", {104}}, {"KORVA ALUSET008", {110}}, {"KORVA ALUSET009", {115}},
                      {"KORVA ALUSET010", {140}}, {"KORVA ALUSET002", {60}}}),
  };
  const auto items = CompareResults(files);
  // The union of both files: four shared ids and one that is found in a single file on either
  // side.
  ASSERT_EQ(items.size(), 6u);
  // Returns a copy. ASSERT macros need a function returning void, so a missing id is recorded with
  // ADD_FAILURE and an empty item goes back.
  auto find = [&](const std::string& id) {
    for (const auto& i : items)
      if (i.id == id) return i;
    ADD_FAILURE() << id;
    return ComparedItem{};
  };
  // The ratio is the second file's mean over the first file's. For ALUSET009 and ALUSET010 the
  // first file's mean is (100 + 120) / 2 = 110. With repeated runs the range of the runs decides
  // about the flag: 115 lies inside 100..120, 140 does not.
  const struct {
    const char* id;
    double ratio;
    bool flagged;
  } cases[] = {
      {"KORVA ALUSET007", 1.04, false},      // single runs: within the default 5 %
      {"KORVA ALUSET008", 1.10, true},       // single runs: beyond it
      {"KORVA ALUSET009", 115.0 / 110, false},  // within the range 100..120 of a's runs
      {"KORVA ALUSET010", 140.0 / 110, true},
  };
  for (const auto& c : cases) {
    const ComparedItem i = find(c.id);
    // A ratio is optional, being absent when one side has no value, so it has to be tested before
    // it is read.
    ASSERT_TRUE(i.ratios[1]) << c.id;
    EXPECT_NEAR(*i.ratios[1], c.ratio, 1e-9) << c.id;
    EXPECT_EQ(i.flagged[1], c.flagged) << c.id;
    // The first file is the base of the comparison and is not flagged against itself.
    EXPECT_FALSE(i.flagged[0]);
  }
  EXPECT_EQ(find("KORVA ALUSET009").files[0]->runs, 2u);
  EXPECT_FALSE(find("KORVA ALUSET001").files[1]);  // only in a
  EXPECT_FALSE(find("KORVA ALUSET002").ratios[1]);  // only in b
}

TEST_F(LanguageTest, CompareTableShowsPlainValuesRatiosAndTheLegend) {
  const std::vector<SavedResults> files{File("a.json", {{"KORVA ALUSET008", {10000}}}),
                                        File("b.json", {{"KORVA ALUSET008", {20050}}})};
  // 20050 / 10000 is 2.005, and the star follows because single runs may differ by 5 % at most.
  const std::string table = CompareTable(CompareResults(files), files, *texts_);
  EXPECT_NE(table.find("100.00"), std::string::npos) << table;
  EXPECT_NE(table.find("200.50"), std::string::npos) << table;
  EXPECT_NE(table.find("2.005*"), std::string::npos) << table;
  EXPECT_NE(table.find("per second"), std::string::npos) << table;
  EXPECT_NE(table.find("* differs"), std::string::npos) << table;
}

// A name longer than the column's usual width widens the column instead of being cut,
// and the values stay under their headings.
TEST_F(LanguageTest, CompareTableWidensItsNameColumnForLongNames) {
  std::vector<SavedResults> files{File("a.json", {{"KORVA STREAM140", {10000}}}),
                                  File("b.json", {{"KORVA STREAM140", {20050}}})};
  const std::string name = "256 KB, 2048 bytes: sequential write";
  // File gives its own names, so the long one is put in afterwards, in both files alike.
  for (auto& f : files) f.doc["results"][0]["name"] = name;
  const std::string table = CompareTable(CompareResults(files), files, *texts_);
  const size_t row = table.find("STREAM140 " + name);
  ASSERT_NE(row, std::string::npos) << table;
  // Steps back to the start of the line above the row: the inner rfind finds the newline that ends
  // that line, the outer one the newline before it. If there is none, npos + 1 wraps to 0, the
  // start of the table.
  const size_t heading = table.rfind('\n', table.rfind('\n', row) - 1) + 1;
  // Gives the distance from the line's start to the end of the text. Ends are compared because the
  // column is aligned on the right, where "[1]" and "100.00" begin at different places.
  const auto column_end = [&](size_t line, const std::string& text) { return table.find(text, line) + text.size() - line; };
  EXPECT_EQ(column_end(heading, "[1]"), column_end(row, "100.00")) << table;
}

TEST_F(LanguageTest, TheReportHasATableAndBarsInProportionToTheValues) {
  const std::vector<SavedResults> files{
      File("a.json", {{"KORVA ALUSET007", {30000}}, {"KORVA ALUSET008", {1000, 3000}}}),
      File("b.json", {{"KORVA ALUSET007", {60000}}, {"KORVA ALUSET008", {1000}}}),
  };
  auto items = CompareResults(files);
  items[0].name = "Sort <fast> & \"good\"";
  const std::string html = HtmlReport(items, files, *texts_);
  // The report must stand on its own, with no script and no linked style sheet.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
  // Names come from result files and must be escaped before they go into the page.
  EXPECT_EQ(html.find("Sort <fast>"), std::string::npos);
  EXPECT_NE(html.find("Sort &lt;fast&gt; &amp; &quot;good&quot;"), std::string::npos);
  EXPECT_NE(html.find("<h2>ALUSET</h2>"), std::string::npos);

  // Captures the item, the file's number counted from 1, the value and the bar's width. The raw
  // string needs the delimiter "re" because the pattern itself contains a parenthesis followed by
  // a quote. The attributes must appear in this order.
  const std::regex bar(R"re(<rect class="bar" data-item="([^"]+)" data-file="(\d)" data-value="([^"]+)" [^>]*width="([0-9.]+)")re");
  std::map<std::pair<std::string, int>, std::pair<double, double>> bars;  // value, width
  for (auto it = std::sregex_iterator(html.begin(), html.end(), bar); it != std::sregex_iterator(); ++it)
    bars[{(*it)[1], std::stoi((*it)[2])}] = {std::stod((*it)[3]), std::stod((*it)[4])};
  // Two items in two files.
  ASSERT_EQ(bars.size(), 4u);
  const auto sort_a = bars[{"KORVA ALUSET007", 1}], sort_b = bars[{"KORVA ALUSET007", 2}];
  EXPECT_DOUBLE_EQ(sort_a.first, 30000);
  // Widths are read back from printed decimals, hence the tolerance.
  EXPECT_NEAR(sort_a.second * 2, sort_b.second, 0.01);  // half as long
  const auto sieve_a = bars[{"KORVA ALUSET008", 1}], sieve_b = bars[{"KORVA ALUSET008", 2}];
  // The bar carries the raw mean, (1000 + 3000) / 2, and not the plain value 20.00.
  EXPECT_DOUBLE_EQ(sieve_a.first, 2000);  // the mean of a's two runs
  EXPECT_NEAR(sieve_b.second * 2, sieve_a.second, 0.01);
  EXPECT_NEAR(sieve_a.second, sort_b.second, 0.01);  // each item's largest bar is full length
  // The table cells: plain values and the ratio to the first file.
  EXPECT_NE(html.find(">300.00<"), std::string::npos);
  EXPECT_NE(html.find(">600.00<"), std::string::npos);
  EXPECT_NE(html.find("flag\">2.000 *<"), std::string::npos);  // single runs: beyond 5 %
  EXPECT_NE(html.find("\">0.500<"), std::string::npos);        // within the range of a's runs
}

// What a figure rests on reaches the table, the result file and a comparison: a figure
// on no count of its clock is no number and stays out of ratios, a coarse one says its
// resolution, one under injected faults says which; a test that does not apply says why.
TEST_F(LanguageTest, EveryFigureSaysWhatItRestsOn) {
  const struct {
    const char* id;
    uint64_t value;
    std::optional<rt::ResultBasis> basis;
    std::vector<std::string> faults;
    const char* note;  // in the table ("" none)
    bool measured;
    const char* no_figure = "";
  } cases[] = {
      {"KORVA MEMTIM031", 1909307, rt::ResultBasis{2, "timer count", 1 / 1193182.0},
       {}, "[coarse: 2 timer counts of 838 ns]", true},
      {"KORVA MEMTIM032", 0, rt::ResultBasis{0, "timer count", 1 / 1193182.0},
       {}, "[no measurement: the interval took no count of its clock]", false},
      {"KORVA MEMTIM033", 4773, rt::ResultBasis{3855, "timer count", 1 / 1193182.0}, {}, "", true},
      {"KORVA SEEKER003", 1, rt::ResultBasis{19, "tick", 0.0549}, {}, "[coarse: 19 ticks of 54.9 ms]", true},
      {"KORVA STREAM127", 9000, std::nullopt, {"dos.3F x12"}, "[under injected faults: dos.3F x12]", true},
      {"KORVA MEMTIM005", 0, std::nullopt, {}, "(none) address           -  [not computed here]", false, "not computed here"},
  };
  RunRecord record({{"profile", "default"}}, 1, *texts_);
  for (const auto& c : cases) {
    TestRun t;
    t.group = std::string(c.id).substr(6, 6);
    t.outcome.id = c.id;
    t.outcome.results = 1;
    ResultItem item;
    item.test = item.id = item.name = c.id;
    item.has_value = true;
    item.value = c.value;
    item.basis = c.basis;
    item.faults = c.faults;
    item.no_figure = c.no_figure;
    if (item.id == "KORVA MEMTIM005") item.unit_string = Id(11, 5), item.unit = "address";
    t.items.push_back(item);
    record.Add(t);
  }
  TestRun absent;
  absent.group = "MEMTIM";
  absent.outcome.id = "KORVA MEMTIM034";
  absent.outcome.not_applicable = "no video memory for this adapter";
  absent.outcome.last_status = absent.outcome.not_applicable;
  absent.outcome.acted = true;
  record.Add(absent);
  const std::string table = ResultsTable(record, 1, *texts_);
  for (const auto& c : cases) {
    const size_t row = table.find(ShortId(c.id));
    ASSERT_NE(row, std::string::npos) << table;
    const std::string line = table.substr(row, table.find('\n', row) - row);
    if (*c.note) {
      EXPECT_NE(line.find(c.note), std::string::npos) << line;
    } else {
      EXPECT_EQ(line.find('['), std::string::npos) << line;
    }
    EXPECT_EQ(line.find(" 0 "), std::string::npos) << "no 0 that measured nothing: " << line;
  }
  EXPECT_NE(table.find("Test MEMTIM034 does not apply to this machine: no video memory for this adapter\n"
                       "6 of 7 tests produced their results\n"
                       "Not applicable on this machine: MEMTIM034\n"
                       "All tests that apply to this machine produced their results\n"),
            std::string::npos)
      << table;

  const auto doc = nlohmann::json::parse(record.Json());
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(doc["results"][i]["value"].get<uint64_t>(), cases[i].value);
    EXPECT_EQ(doc["results"][i]["measured"], cases[i].measured) << cases[i].id;
    if (cases[i].basis) {
      EXPECT_EQ(doc["results"][i]["basis"]["counts"], cases[i].basis->counts);
    }
  }
  EXPECT_EQ(doc["tests"][6]["outcome"], "not applicable");
  EXPECT_EQ(doc["tests"][6]["reason"], "no video memory for this adapter");
  EXPECT_EQ(doc["summary"][1]["runs"], 0) << "a figure on no count is no run of its statistics";

  // Compared with a file that measured them all: the ones that are no comparable
  // measurement get no ratio, and the notes say why.
  SavedResults mine{"/results/mine.json", doc};
  SavedResults other = File("other.json", {{"KORVA MEMTIM031", {1909307}}, {"KORVA MEMTIM032", {5000}},
                                           {"KORVA MEMTIM033", {4773}}, {"KORVA STREAM127", {9000}}});
  const std::vector<SavedResults> files{other, mine};
  const auto items = CompareResults(files);
  for (const auto& item : items) {
    const bool comparable = item.id == "KORVA MEMTIM031" || item.id == "KORVA MEMTIM033";
    EXPECT_EQ(item.ratios[1].has_value(), comparable) << item.id;
  }
  const std::string compared = CompareTable(items, files, *texts_);
  EXPECT_NE(compared.find("Left out of the ratios and charts, as no comparable measurement:\n"
                          "  [2] MEMTIM032 Name of KORVA MEMTIM032: no measurement: the interval took no count of its clock\n"
                          "  [2] STREAM127 Name of KORVA STREAM127: under injected faults: dos.3F x12\n"),
            std::string::npos)
      << compared;
  EXPECT_NE(compared.find("~ coarse"), std::string::npos) << compared;
  EXPECT_EQ(HtmlReport(items, files, *texts_).find("data-item=\"KORVA MEMTIM032\" data-file=\"2\""), std::string::npos)
      << "no bar for what measured nothing";
}

TEST_F(LanguageTest, TheTableShowsNamesFromOutsideEscaped) {
  RunRecord record({{"profile", "default"}}, 1, *texts_);
  TestRun t;
  t.group = "ALUSET";
  t.outcome.id = "KORVA ALUSET007";
  t.outcome.results = 1;
  ResultItem item;
  item.test = item.id = "KORVA ALUSET007";
  item.name = "sort\x1b[2J\nfake row";
  item.has_value = true;
  item.value = 100;
  t.items.push_back(item);
  record.Add(t);
  TestRun absent;
  absent.group = "ALUSET";
  absent.outcome.id = "KORVA ALUSET008";
  absent.outcome.not_applicable = "no\x1b]0;x\a";
  absent.outcome.acted = true;
  record.Add(absent);
  const std::string table = ResultsTable(record, 1, *texts_);
  EXPECT_EQ(table.find('\x1b'), std::string::npos) << table;
  EXPECT_NE(table.find("sort\\x1B[2J\\nfake row"), std::string::npos) << table;
  EXPECT_NE(table.find("no\\x1B]0;x\\x07"), std::string::npos) << table;
}

TEST_F(LanguageTest, ARunRecordKeepsEveryRunAndItsStatistics) {
  // Two runs of one test, whose times (1.5 s and 3 s) and values (1000 and 3000) differ so that a
  // mix-up would show.
  RunRecord record({{"profile", "default"}, {"mode", "quick"}}, 2, *texts_);
  for (int run = 1; run <= 2; ++run) {
    TestRun t;
    t.run = run;
    t.group = "ALUSET";
    t.seconds = 1.5 * run;
    t.outcome.id = "KORVA ALUSET007";
    t.outcome.results = 1;
    ResultItem item;
    item.test = item.id = "KORVA ALUSET007";
    item.unit_string = Id(5, 3);
    item.has_value = true;
    item.value = run == 1 ? 1000 : 3000;
    t.items.push_back(item);
    record.Add(t);
  }
  // Sets the "complete" mark in the metadata, so it has to come before Json.
  record.Finish(true);
  const auto doc = nlohmann::json::parse(record.Json());
  EXPECT_TRUE(doc["metadata"]["complete"]);
  EXPECT_EQ(doc["metadata"]["runs"], 2);
  ASSERT_EQ(doc["results"].size(), 2u);
  EXPECT_EQ(doc["results"][1]["run"], 2);
  EXPECT_EQ(doc["results"][1]["value"], 3000);
  // The raw value stays as it was measured, and the plain one is stored next to it: 3000 / 100.
  EXPECT_DOUBLE_EQ(doc["results"][1]["plain_value"].get<double>(), 30.0);
  EXPECT_EQ(doc["results"][1]["unit_string"], "5:3");
  EXPECT_DOUBLE_EQ(doc["tests"][1]["duration_s"].get<double>(), 3.0);
  // Both runs have their own result but share one summary, with the mean (1000 + 3000) / 2.
  ASSERT_EQ(doc["summary"].size(), 1u);
  EXPECT_DOUBLE_EQ(doc["summary"][0]["mean"].get<double>(), 2000);
  EXPECT_DOUBLE_EQ(doc["summary"][0]["min"].get<double>(), 1000);
}

// Each test's time comes from the newest run of the same machine and mode that has it;
// a test that did not go to its end says nothing about its time.
TEST_F(TempDir, EstimatesComeFromTheNewestEarlierRunsOfTheSameMachineAndMode) {
  auto save = [&](const std::string& name, const std::string& profile, const std::string& toml, double a,
                  const std::string& b_outcome) {
    nlohmann::json doc{{"metadata", {{"profile", profile}, {"profile_toml", toml}, {"mode", "quick"}}},
                       {"results", nlohmann::json::array()},
                       {"tests", {{{"id", "A"}, {"succeeded", true}, {"outcome", "produced"}, {"duration_s", a}},
                                  {{"id", "B"}, {"succeeded", false}, {"outcome", b_outcome}, {"duration_s", 2.0}},
                                  {{"id", "C"}, {"succeeded", false}, {"outcome", "failed"}, {"duration_s", 9.0}}}}};
    std::ofstream((dir_ / name).string()) << doc.dump();
  };
  save("20261220-090000-default.json", "default", "t", 10, "reserved");
  save("20261220-093000-default.json", "default", "t", 20, "failed");
  save("20261220-093000-default-2.json", "default", "t", 25, "failed");  // the same second, later
  save("20261220-094000-other.json", "other", "t", 30, "reserved");
  save("20261220-094500-default.json", "default", "changed step", 35, "reserved");  // another machine
  save("copied.json", "default", "t", 45, "reserved");  // not named for a run of this profile
  save("20261220-095000-default.json", "default", "t", 40, "reserved");  // the run's own file
  const EarlierRuns runs{dir_.string(), "default", "t", "quick", (dir_ / "20261220-095000-default.json").string()};
  const auto d = EarlierDurations(runs, {"A", "B", "C"});
  ASSERT_EQ(d.count("A"), 1u);
  EXPECT_DOUBLE_EQ(d.at("A"), 25);
  EXPECT_DOUBLE_EQ(d.at("B"), 2);  // reserved in an older run
  EXPECT_EQ(d.count("C"), 0u);     // it failed every time

  // A duration no test can have leaves its file out, named with the field.
  std::ofstream((dir_ / "20261220-094900-default.json").string())
      << R"({"metadata": {"profile": "default", "mode": "quick"}, "results": [],
            "tests": [{"id": "A", "succeeded": true, "duration_s": 1e300}]})";
  SkippedFiles skipped;
  EXPECT_DOUBLE_EQ(EarlierDurations(runs, {"A"}, &skipped).at("A"), 25);
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_NE(skipped[0].second.find("tests[0].duration_s"), std::string::npos) << skipped[0].second;
}

// However large the history, the estimate reads a few of the newest files, each of a
// bounded size: an older run, or a file beyond the size, is not looked at.
TEST_F(TempDir, TheEstimateReadsOnlyTheNewestFewFilesOfBoundedSize) {
  auto save = [&](const std::string& name, const std::string& id) {
    nlohmann::json doc{{"metadata", {{"profile", "default"}, {"mode", "quick"}}},
                       {"results", nlohmann::json::array()},
                       {"tests", {{{"id", id}, {"succeeded", true}, {"outcome", "produced"}, {"duration_s", 3.0}}}}};
    std::ofstream((dir_ / name).string()) << doc.dump();
  };
  save("20261220-080000-default.json", "OLD");
  for (int i = 0; i < 10; ++i) save("20261220-09000" + std::to_string(i) + "-default.json", "NEW");
  std::ofstream((dir_ / "20261220-100000-default.json").string()) << std::string(9 << 20, '[');
  SkippedFiles skipped;
  const auto d = EarlierDurations({dir_.string(), "default", "", "quick", ""}, {"OLD", "NEW"}, &skipped);
  EXPECT_EQ(d.count("NEW"), 1u);
  EXPECT_EQ(d.count("OLD"), 0u);  // the eleventh file back
  EXPECT_TRUE(skipped.empty()) << skipped[0].first;  // the large file was not read
}

// The time left adds up each test ahead: its earlier time, else (real clock) its minimum.
TEST(RunProgressTest, TimeLeftAddsTheTestsAheadAndIsUnknownWithoutATime) {
  const std::vector<PlannedTime> plan{{"A", 0}, {"B", 182}, {"A", 0}};
  ShellTexts texts(nullptr);
  RunProgress real(texts, ExpectedSeconds(plan, {{"A", 20.0}}, 1, true));
  real.StartTest(0);
  EXPECT_NEAR(*real.SecondsLeft(5), 15 + 182 * 65536.0 / 1193182 + 20, 1e-9);
  real.StartTest(2);
  EXPECT_DOUBLE_EQ(*real.SecondsLeft(25), 0);  // an overrun counts as done
  EXPECT_NEAR(*ExpectedSeconds(plan, {}, kQuickFactor, true)[1], 18 * 65536.0 / 1193182, 1e-9);
  RunProgress virtual_clock(texts, ExpectedSeconds(plan, {{"A", 20.0}}, 1, false));
  virtual_clock.StartTest(0);
  EXPECT_FALSE(virtual_clock.SecondsLeft(5));  // B's minimum says nothing on a virtual clock
  virtual_clock.StartTest(2);
  EXPECT_DOUBLE_EQ(*virtual_clock.SecondsLeft(5), 15);
}

TEST(RunProgressTest, ClockTextsStayInRangeForAnyTime) {
  const std::pair<double, const char*> cases[] = {
      {0, "0:00:00"}, {59.5, "0:01:00"}, {3599.4, "0:59:59"}, {-5, "0:00:00"}, {std::nan(""), "0:00:00"},
      {1e300, "99999:59:59"}, {HUGE_VAL, "99999:59:59"}, {-HUGE_VAL, "0:00:00"}};
  for (const auto& [seconds, said] : cases) EXPECT_EQ(RunProgress::Clock(seconds), said) << seconds;
}

// A run's file is made whole under a name of its own, never over another run's.
TEST_F(TempDir, NewFilesAreNamedByTimeAndASafeProfileNameAndNeverShared) {
  std::vector<std::string> paths(3);
  // The profile name holds two dots, slashes and a space. Each of these characters becomes an
  // underscore, giving "___my_486_", so the name cannot lead out of the directory.
  for (auto& p : paths) ASSERT_EQ(CreateResultFile(dir_.string(), "../my 486/", "{}\n", &p), "");
  const std::string name = fs::path(paths[0]).filename().string();
  EXPECT_EQ(fs::path(paths[0]).parent_path(), dir_);
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d{8}-\d{6}-___my_486_\.json)"))) << name;
  // Runs that start in one second: "-2", "-3" (unless the clock moved on in between).
  EXPECT_NE(paths[0], paths[1]);
  EXPECT_NE(paths[1], paths[2]);
  // Three calls made three files, so no call took over the file of another.
  EXPECT_EQ(Entries(), 3u);
  for (const auto& p : paths) EXPECT_EQ(Read(p), "{}\n");
  std::string p;
  EXPECT_NE(CreateResultFile((dir_ / "missing").string(), "x", "{}", &p).find("No such file or directory"),
            std::string::npos);
}

// The processors the process may use (taskset), their governors and the distribution,
// read from a tree of the files the kernel and the system give.
TEST_F(TempDir, HostFactsSayWhichProcessorsTheRunMayUseAndHowTheyAreClocked) {
  auto write = [&](const std::string& path, const std::string& text) {
    fs::create_directories((dir_ / path).parent_path());
    std::ofstream((dir_ / path).string()) << text;
  };
  write("proc/cpuinfo", "processor\t: 0\nmodel name\t: Test CPU\nprocessor\t: 1\n");
  write("proc/meminfo", "MemTotal:       1024 kB\n");
  write("proc/self/status", "Name:\tvantor\nCpus_allowed:\tf0\nCpus_allowed_list:\t4-7\n");
  for (int c = 4; c <= 7; ++c)
    write("cpu/cpu" + std::to_string(c) + "/cpufreq/scaling_governor", c < 6 ? "performance\n" : "powersave\n");
  write("os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
  const FactSources from{(dir_ / "proc").string(), (dir_ / "cpu").string(), (dir_ / "os-release").string()};
  const HostFacts h = ReadHostFacts({}, from);
  EXPECT_EQ(h.cores, 2u);
  EXPECT_EQ(h.cpus_allowed, "4-7");
  EXPECT_EQ(h.cpus_allowed_count, 4u);
  EXPECT_EQ(h.governor, "performance on 4,5; powersave on 6,7");
  EXPECT_EQ(h.distribution, "Debian GNU/Linux 12 (bookworm)");
  EXPECT_FALSE(h.architecture.empty());
  write("cpu/cpu6/cpufreq/scaling_governor", "performance\n");
  write("cpu/cpu7/cpufreq/scaling_governor", "performance\n");
  EXPECT_EQ(ReadHostFacts({}, from).governor, "performance");

  const std::pair<const char*, std::vector<unsigned>> lists[] = {
      {"0", {0}}, {"0-3,8,10-11\n", {0, 1, 2, 3, 8, 10, 11}}, {"", {}}, {"3-1", {}}, {"x", {}}, {"1-2-3", {}}};
  for (const auto& [list, cpus] : lists) EXPECT_EQ(CpuList(list), cpus) << list;
}

TEST(HostFactsTest, ADirectoryBelongsToTheLongestMountThatHoldsIt) {
  // Lines in the form of /proc/self/mountinfo: the fifth field is the mount point, and a varying
  // number of optional fields ends at the lone "-", after which come the file system and the
  // device. A space inside a field is written as \040 and has to be decoded before paths are
  // compared.
  const std::string mountinfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 0:40 / /work rw - xfs /dev/sdb1 rw\n"
      "31 22 0:41 / /workshop rw - tmpfs tmpfs rw\n"
      "32 30 0:42 / /work/wt\\040x rw shared:5 master:1 - btrfs /dev/sdc\\0401 rw\n";
  // /work is a prefix of /workshop as text but not as a path, so a match must end at a slash or at
  // the end of the path. /work/wtx likewise falls back to /work, and /tmp/C to the root mount.
  const struct {
    const char* path;
    const char* fs;
    const char* device;
  } cases[] = {
      {"/work/wt x/C", "btrfs", "/dev/sdc 1"},
      {"/work/wtx", "xfs", "/dev/sdb1"},
      {"/workshop/C", "tmpfs", "tmpfs"},
      {"/tmp/C", "ext4", "/dev/sda1"},
  };
  for (const auto& c : cases) {
    DriveFacts d;
    ASSERT_TRUE(FindMount(mountinfo, c.path, &d)) << c.path;
    EXPECT_EQ(d.filesystem, c.fs) << c.path;
    EXPECT_EQ(d.device, c.device) << c.path;
  }
  // Reads the machine the test runs on, so the checks ask for plausible facts and not for fixed
  // values.
  const HostFacts h = ReadHostFacts({{'C', "/tmp"}});
  EXPECT_FALSE(h.processor.empty());
  EXPECT_GT(h.cores, 0u);
  EXPECT_GT(h.memory_kb, 0u);
  // rfind from position 0 can match at the very start alone, which makes it a test for the prefix.
  EXPECT_EQ(h.kernel.rfind("Linux ", 0), 0u);
  ASSERT_EQ(h.drives.size(), 1u);
  EXPECT_FALSE(h.drives[0].filesystem.empty());
}

// MEMTIM's second build reports MEMTIM's ids: its rows are told apart by its group.
TEST(ItemLabels, AModuleWithAnotherGroupsIdsShowsItsOwnGroup) {
  // The group replaces the letters of the id and the digits stay: MEMTIF with "KORVA MEMTIM001"
  // gives MEMTIF001. An empty group leaves the id's own letters, and an id without the usual form
  // is shown unchanged.
  const struct {
    const char* group;
    const char* id;
    const char* label;
  } cases[] = {
      {"MEMTIM", "KORVA MEMTIM001", "MEMTIM001"},
      {"MEMTIF", "KORVA MEMTIM001", "MEMTIF001"},
      {"STREAM", "KORVA STREAM127", "STREAM127"},
      {"", "KORVA MEMTIM035", "MEMTIM035"},
      {"MEMTIF", "SPECIAL", "SPECIAL"},
  };
  for (const auto& c : cases) EXPECT_EQ(ItemLabel(c.group, c.id), c.label) << c.group << " " << c.id;
}

}  // namespace
}  // namespace vt
