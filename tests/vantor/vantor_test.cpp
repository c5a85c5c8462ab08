// vantor as a user meets it: every refusal says why on standard error, with the
// documented exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/statfs.h>

#include <fstream>
#include <set>
#include <nlohmann/json.hpp>

#include "vantor_process.h"

namespace vt::testing_vantor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;


TEST(VantorTest, EveryRefusalSaysWhyWithItsExitStatus) {
  TempDir dir("vantor-errors");
  dir.Write("virtual.toml", kVirtualClock);
  dir.Write("wrong_type.toml", "[machine]\nextended_kb = \"lots\"\n");
  dir.Write("unknown.toml", "[machine]\n[machinery]\n");
  dir.Write("no_drive.toml", "[[drive]]\nletter = \"C\"\npath = \"missing\"\n");
  dir.Write("bad_fault.toml", "[[fault]]\nkind = \"disk.writ\"\n");
  std::string faults;
  while (faults.size() < 62000) faults += "[[fault]]\nkind=\"spawn\"\n";
  dir.Write("many_faults.toml", faults);
  dir.Write("mono_colour.toml", "[machine]\ndisplay = \"mda\"\nmonitor = \"colour\"\n");
  const std::string missing = (dir.path() / "missing").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {{"run", "--bogus"}, 2, "The following argument was not expected: --bogus"},
      {{"run", "--on-error", "sometimes"}, 2, "--on-error"},
      {{"frobnicate"}, 2, "vantor: no subcommand \"frobnicate\" (subcommands: list, info, run,"},
      {{"rnu", "ALUSET"}, 2, "vantor: no subcommand \"rnu\"; did you mean run?"},
      {{}, 2, "vantor: a subcommand is required (subcommands: list,"},
      {{"run", "--runs", "abc"}, 2, "--runs: takes a whole number from 1 to 1000, not \"abc\""},
      {{"run", "--runs", "0"}, 2, "--runs: takes a whole number from 1 to 1000, not \"0\""},
      {{"run", "ALUSET008", "--set", "Reps"}, 2, "--set: takes NAME=VALUE, not \"Reps\""},
      {{"run", "ALUSET008", "--set", "=3"}, 2, "--set: takes NAME=VALUE, not \"=3\""},
      {{"run", "--machine", "my486.toml"}, 2, "--machine my486.toml: no such file (profiles: at286,"},
      {{"run", "--machine", "."}, 2, "machine profile . is a directory"},
      {{"run", "--machine", "sub/nothing.toml"}, 2, "--machine sub/nothing.toml: no such file"},
      {{"run", "--machine", "wrong_type.toml"}, 2, "line 2: extended_kb must be a whole number"},
      {{"run", "--machine", "unknown.toml"}, 2, "line 2: unknown table [machinery]"},
      {{"run", "--machine", "bad_fault.toml"}, 2, "\"disk.writ\" is no fault kind"},
      {{"run", "--machine", "no_drive.toml"}, 2, "drive C: path " + missing + " does not exist"},
      {{"run", "ALUSET008", "--lang", "none.lng"}, 2, "cannot load the language file none.lng"},
      {{"run", "ALUSET007", "ALUSET099"}, 2, "vantor: Unknown test KORVA ALUSET099 in ALUSET"},
      {{"run", "ALUSET008", "--screens", "virtual.toml"}, 2, "Cannot write screens to virtual.toml: not a directory"},
      {{"run", "--machine", "many_faults.toml"}, 2, "many_faults.toml: profile: its settings take "},
      {{"run", "--machine", "mono_colour.toml"}, 2, "line 1: [machine]: a mono display drives a monochrome monitor"},
      {{"run", "ALUSET008", "--host-name", "vm\x1b[2J\x1b]0;x\a"}, 2, "--host-name vm\\x1B[2J\\x1B]0;x\\x07: control characters"},
      {{"run", "ALUSET008", "--host-name", "vm\nfake line"}, 2, "--host-name vm\\nfake line: control characters"},
      {{"run", "ALUSET008", "--host-name", "vm\xff"}, 2, "--host-name vm\\xFF: control characters or bytes that are no UTF-8"},
      {{"run", "ALUSET008", "--host-name", std::string(65, 'x')}, 2, "--host-name: 65 characters, more than 64"},
      {{"run", "\x1b[2J"}, 2, "vantor: not a module or test: \"\\x1B[2J\""},
      {{"run", "ZIGZAG"}, 1, "vantor: module ZIGZAG is not built"},
      {{"list", "STREAM", "ZIGZAG"}, 1, "vantor: no module ZIGZAG (modules: STREAM, SEEKER,"},
      {{"list", "FOO"}, 1, "vantor: \"FOO\" is no module or test id"},
      {{"list", "ALUSET099"}, 1, "vantor: Unknown test KORVA ALUSET099 in ALUSET"},
      {{"run", "STREAM003"}, 2, "KORVA STREAM003 is a result of the test KORVA STREAM001, which reports it"},
      {{"run", "STREAM127", "--quick", "--machine", "virtual.toml", "--set", "Reps=1", "--set", "Bogus=1"},
       1,
       "--set Bogus=1 matches no field of the dialogs shown (Drive letter [drive], Repetitions"},
      {{"run", "STREAM127", "--quick", "--machine", "virtual.toml", "--set", "9=1"}, 1, "--set 9=1 matches no field"},
      {{"run", "ALUSET008", "--quick", "--machine", "virtual.toml", "--set", "Reps=2"},
       1,
       "--set Reps=2 matches no field: the run showed no dialog"},
      {{"run", "STREAM127", "--quick", "--machine", "virtual.toml", "--set", "Reps=1.5"}, 1, "not \"1.5\""},
      {{"run", "STREAM127", "--quick", "--machine", "virtual.toml", "--set", "Drive=ZZ"}, 1, "not \"ZZ\""},
  };
  for (const auto& c : cases) {
    VantorProcess v(c.args, dir.path());
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(v.Wait(), c.status) << line << "\n" << v.Err();
    EXPECT_NE(v.Err().find(c.says), std::string::npos) << line << "\n" << v.Err();
  }
}

// On a virtual clock a figure is the same whatever ran before it, and in every run.
TEST(VantorTest, AVirtualFigureRepeatsWhateverTheSelectionAndOrder) {
  TempDir dir("vantor-repeat");
  dir.Write("virtual.toml", kVirtualClock);
  std::set<uint64_t> values;
  size_t figures = 0;
  for (const std::vector<std::string>& selection :
       {std::vector<std::string>{"ALUSET001"}, {"PIXELS001", "ALUSET001", "--runs", "2"}, {"ALUSET007", "ALUSET001"}}) {
    std::vector<std::string> args{"run", "--quick", "--machine", "virtual.toml", "--json", "out.json"};
    args.insert(args.begin() + 1, selection.begin(), selection.end());
    VantorProcess v(args, dir.path());
    ASSERT_EQ(v.Wait(), 0) << v.Out() << v.Err();
    const auto doc = nlohmann::json::parse(std::ifstream(dir.path() / "out.json"));
    for (const auto& r : doc["results"])
      if (r["id"] == "KORVA ALUSET001") values.insert(r["value"].get<uint64_t>()), ++figures;
  }
  EXPECT_EQ(figures, 4u);
  EXPECT_EQ(values.size(), 1u) << *values.begin() << " .. " << *values.rbegin();
}

// In German the dialogs' fields keep their English names and keys for --set.
TEST(VantorTest, SettingsNameTheFieldsInEveryLanguage) {
  TempDir dir("vantor-german-set");
  dir.Write("virtual.toml", kVirtualClock);
  VantorProcess v({"run", "STREAM127", "--quick", "--machine", "virtual.toml", "--lang",
                   std::string(VT_BIN_DIR) + "/de/VOXSTR.LNG", "--set", "Drive=C", "--set", "Reps=1"},
                  dir.path());
  EXPECT_EQ(v.Wait(), 0) << v.Out() << v.Err();
  EXPECT_EQ(v.Err().find("--set"), std::string::npos) << v.Err();
}

// The tests that can run do; the table's last line names the module that could not.
TEST(VantorTest, AModuleThatIsNotBuiltIsNamedAmongTheSelectionsWithoutResults) {
  TempDir dir("vantor-not-built");
  dir.Write("virtual.toml", kVirtualClock);
  VantorProcess v({"run", "ZIGZAG", "ALUSET008", "--quick", "--machine", "virtual.toml"}, dir.path());
  EXPECT_EQ(v.Wait(), 1) << v.Err();
  EXPECT_NE(v.Out().find("ALUSET008 Prime number sieve"), std::string::npos) << v.Out();
  EXPECT_EQ(v.Out().find("All tests produced their results"), std::string::npos) << v.Out();
  EXPECT_NE(v.Out().find("Tests without their results: ZIGZAG\n"), std::string::npos) << v.Out();
}

// A reserved test succeeds without a result: the run ends well, but the summary counts
// it among the tests without their results instead of saying that all produced theirs.
TEST(VantorTest, AReservedTestIsShownAsReservedNotAsMissing) {
  TempDir dir("vantor-reserved");
  dir.Write("virtual.toml", kVirtualClock);
  VantorProcess v({"run", "ALUSET005", "ALUSET008", "--quick", "--machine", "virtual.toml", "--json", "out.json"},
                  dir.path());
  EXPECT_EQ(v.Wait(), 0) << v.Err();
  EXPECT_NE(v.Out().find("Test ALUSET005 is reserved and measures nothing\n"
                         "1 of 2 tests produced their results\n"
                         "Reserved: ALUSET005\n"
                         "All tests that apply to this machine produced their results\n"),
            std::string::npos)
      << v.Out();
  EXPECT_EQ(v.Out().find("without"), std::string::npos) << v.Out();
  const auto doc = nlohmann::json::parse(std::ifstream(dir.path() / "out.json"));
  EXPECT_EQ(doc["tests"][0]["outcome"], "reserved");
  EXPECT_EQ(doc["tests"][0]["succeeded"], false) << "it produced nothing";
  EXPECT_EQ(doc["tests"][1]["outcome"], "produced");
}

// On a virtual clock the first run cannot know its time; the next one takes every test's
// from it, the reserved test's too.
TEST(VantorTest, ASecondRunKnowsItsDurationFromTheFirst) {
  TempDir dir("vantor-estimate");
  dir.Write("virtual.toml", kVirtualClock);
  const std::vector<std::string> args{"run", "ALUSET005", "ALUSET008", "--quick", "--machine", "virtual.toml"};
  VantorProcess first(args, dir.path());
  ASSERT_EQ(first.Wait(), 0) << first.Err();
  EXPECT_NE(first.Out().find("Expected duration unknown: the virtual clock moves 10000 microseconds"),
            std::string::npos) << first.Out();
  VantorProcess second(args, dir.path());
  ASSERT_EQ(second.Wait(), 0) << second.Err();
  EXPECT_EQ(second.Out().rfind("Expected duration: about ", 0), 0u) << second.Out();
}

// The file says which build measured, and the table of one that is no release build
// (this suite runs under both) starts with a line that says so.
TEST(VantorTest, ANonReleaseBuildSaysSoAboveItsFigures) {
  TempDir dir("vantor-build");
  dir.Write("virtual.toml", kVirtualClock);
  VantorProcess v({"run", "ALUSET008", "--quick", "--machine", "virtual.toml", "--json", "out.json"}, dir.path());
  ASSERT_EQ(v.Wait(), 0) << v.Err();
  const auto build = nlohmann::json::parse(std::ifstream(dir.path() / "out.json"))["metadata"]["build"];
  EXPECT_FALSE(build["compiler"].get<std::string>().empty());
  const bool said = v.Out().find("\nNot a release build (") != std::string::npos;
  EXPECT_EQ(said, !build["release"].get<bool>()) << build.dump() << "\n" << v.Out();
  EXPECT_EQ(build["release"].get<bool>(), !build["sanitizers"].get<bool>() && build["type"] == "Release")
      << build.dump();
}

// A module may go on past failed calls; the shell saw them: the faults that fired are in
// the test's record and on every figure it measured under them.
TEST(VantorTest, FiguresTakenUnderInjectedFaultsSaySo) {
  TempDir dir("vantor-injected");
  dir.Write("faulty.toml", "[machine]\nclock = \"virtual\"\n[[fault]]\nkind = \"dos.3F\"\nat = 1\n");
  VantorProcess v({"run", "STREAM127", "--quick", "--machine", "faulty.toml", "--set", "Drive=C", "--set", "Reps=1",
                   "--json", "out.json"},
                  dir.path());
  ASSERT_EQ(v.Wait(), 0) << v.Err();
  EXPECT_NE(v.Out().find("  [under injected faults: dos.3F x1]\n"), std::string::npos) << v.Out();
  const auto doc = nlohmann::json::parse(std::ifstream(dir.path() / "out.json"));
  EXPECT_EQ(doc["tests"][0]["injected_faults"], nlohmann::json::array({"dos.3F x1"}));
  for (const auto& item : doc["results"]) EXPECT_EQ(item["injected_faults"].size(), 1u) << item.dump();
}

// A disk figure timed on a drive held in memory measures memory: the table and the
// result file say so.
TEST(VantorTest, DiskFiguresTimedOnMemorySaySo) {
  const fs::path shm = "/dev/shm";
  struct statfs on {};
  if (statfs(shm.c_str(), &on) != 0 || on.f_type != 0x01021994) GTEST_SKIP() << "no tmpfs at /dev/shm";
  TempDir dir("vantor-on-memory");
  const fs::path drive = shm / ("vt-drive-" + std::to_string(getpid()));
  fs::create_directories(drive);
  dir.Write("shm.toml", "[machine]\nclock = \"virtual\"\n[[drive]]\nletter = \"C\"\npath = \"" + drive.string() + "\"\n");
  VantorProcess v({"run", "STREAM127", "--quick", "--machine", "shm.toml", "--set", "Drive=C", "--set", "Reps=1",
                   "--json", "out.json"},
                  dir.path());
  EXPECT_EQ(v.Wait(), 0) << v.Err();
  fs::remove_all(drive);
  EXPECT_NE(v.Out().find("  [timed on memory (tmpfs), not on storage]\n"), std::string::npos) << v.Out();
  const auto doc = nlohmann::json::parse(std::ifstream(dir.path() / "out.json"));
  EXPECT_EQ(doc["results"][0]["on_memory"], "tmpfs");
}

// Unattended, a warning that comes back after every pass (a seek that always fails)
// ends its test instead of repeating the pass for ever.
TEST(VantorTest, AWarningThatKeepsComingBackEndsItsTestUnattended) {
  TempDir dir("vantor-warnings");
  dir.Write("seek.toml", "[machine]\nclock = \"virtual\"\n[[fault]]\nkind = \"disk.seek\"\nat = 1\nevery = 1\n");
  VantorProcess v({"run", "SEEKER002", "--quick", "--machine", "seek.toml", "--set", "Disk=1", "--set", "Reps=1"},
                  dir.path());
  EXPECT_EQ(v.Wait(), 1) << v.Err();
  EXPECT_NE(v.Out().find("Test SEEKER002: module fault; warnings came back 10 times; the test was ended"),
            std::string::npos)
      << v.Out();
}

// An injected fault is for the program under test: the shell's own allocations (the
// language file's strings) neither count for it nor fail.
TEST(VantorTest, InjectedFaultsSkipTheShellsOwnCalls) {
  TempDir dir("vantor-exempt");
  dir.Write("no_memory.toml", "[machine]\nclock = \"virtual\"\n[[fault]]\nkind = \"dos.48\"\nat = 1\ncode = 8\n");
  VantorProcess v({"run", "ALUSET008", "--quick", "--machine", "no_memory.toml"}, dir.path());
  EXPECT_EQ(v.Wait(), 0) << v.Err();
  EXPECT_NE(v.Out().find("All tests produced their results"), std::string::npos) << v.Out();
}

// MEMTIM and MEMTIF report the same item ids: each module's values stay its own, in
// the table, the summary and a comparison, instead of being taken as two runs of one.
TEST(VantorTest, TheTwoBuildsOfOneModuleKeepTheirResultsApart) {
  TempDir dir("vantor-two-builds");
  // On the virtual clock every figure measures something, however fast the host.
  dir.Write("virtual.toml", kVirtualClock);
  VantorProcess v({"run", "MEMTIM001", "MEMTIF", "--quick", "--machine", "virtual.toml", "--json", "out.json"},
                  dir.path());
  ASSERT_EQ(v.Wait(), 0) << v.Err();
  auto rows = [](const std::string& out, const std::string& start) {
    size_t n = 0;
    for (size_t at = 0; (at = out.find("\n" + start, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  // MEMTIF's rows are labelled with its own group.
  EXPECT_EQ(rows(v.Out(), "MEMTIM001 Extended memory read, 8-bit "), 1u) << v.Out();
  EXPECT_EQ(rows(v.Out(), "MEMTIF001 Extended memory read, 8-bit "), 1u) << v.Out();
  const auto doc = nlohmann::json::parse(std::ifstream(dir.path() / "out.json"));
  std::vector<std::string> groups;
  for (const auto& s : doc["summary"])
    if (s["id"] == "KORVA MEMTIM001") {
      EXPECT_EQ(s["runs"], 1) << s.dump();
      groups.push_back(s["group"]);
    }
  EXPECT_EQ(groups, (std::vector<std::string>{"MEMTIM", "MEMTIF"}));
  VantorProcess compare({"compare", "out.json", "out.json"}, dir.path());
  ASSERT_EQ(compare.Wait(), 0) << compare.Err();
  EXPECT_EQ(rows(compare.Out(), "MEMTIM001 "), 1u) << compare.Out();
  EXPECT_EQ(rows(compare.Out(), "MEMTIF001 "), 1u) << compare.Out();
}

// Relative paths are taken from where vantor runs; a virtual clock makes a run end and
// give the same figures to the digit every time.
TEST(VantorTest, AVirtualClockRunEndsAndRepeatsToTheDigit) {
  TempDir dir("vantor-virtual");
  dir.Write("virtual.toml", kVirtualClock);
  std::vector<nlohmann::json> runs;
  for (const char* out : {"first.json", "second.json"}) {
    VantorProcess v({"run", "ALUSET008", "ALUSET010", "STREAM127", "--quick", "--set", "Reps=1", "--machine",
                     "virtual.toml", "--json", out},
                    dir.path());
    ASSERT_EQ(v.Wait(), 0) << v.Err();
    runs.push_back(nlohmann::json::parse(std::ifstream(dir.path() / out)));
  }
  ASSERT_EQ(runs[0]["results"].size(), 18u);
  EXPECT_EQ(runs[0]["results"], runs[1]["results"]);
}

TEST(VantorTest, ASecondRunOnTheSameDriveDirectoryIsRefused) {
  TempDir dir("vantor-drive-lock");
  fs::create_directories(dir.path() / "c");
  const std::string c = (dir.path() / "c").string();
  dir.Write("drive.toml", "[[drive]]\nletter = \"C\"\npath = \"c\"\n");
  VantorProcess first({"run", "STREAM001", "--quick", "--set", "Reps=1", "--machine", "drive.toml"}, dir.path());
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dir.path() / "c" / "STREAM.TST"); }, 20s)) << first.Err();
  VantorProcess second({"run", "STREAM127", "--machine", "drive.toml"}, dir.path());
  EXPECT_EQ(second.Wait(), 2);
  EXPECT_NE(second.Err().find("drive C: drive directory " + c + " is in use by another run"), std::string::npos)
      << second.Err();
  kill(first.pid(), SIGTERM);
  EXPECT_EQ(first.Wait(), 128 + SIGTERM);
}

}  // namespace
}  // namespace vt::testing_vantor

namespace vt::testing_vantor {
namespace {

// What a run says of its selection and its errors: a test named twice runs once, a
// row's label selects its test, an error box goes to the error output, and a listing
// without a results directory is an error.
TEST(VantorTest, SelectionsAndErrorsAreToldWhereTheyBelong) {
  TempDir dir("vantor-texts");
  dir.Write("virtual.toml", "[machine]\nclock = \"virtual\"\n");
  dir.Write("spawn.toml", "[machine]\nclock = \"virtual\"\n[[fault]]\nkind = \"spawn\"\nat = 1\n");
  {
    VantorProcess v({"run", "ALUSET008", "ALUSET008", "KORVA ALUSET008", "--quick", "--machine", "virtual.toml",
                     "--json", "out.json"},
                    dir.path());
    ASSERT_EQ(v.Wait(), 0) << v.Err();
    const auto doc = nlohmann::json::parse(std::ifstream(dir.path() / "out.json"));
    EXPECT_EQ(doc["tests"].size(), 1u) << doc["tests"].dump();
    EXPECT_NE(v.Out().find("Test 1 of 1: KORVA ALUSET008"), std::string::npos) << v.Out();
  }
  {
    VantorProcess v({"run", "MEMTIF001", "--quick", "--machine", "virtual.toml", "--json", "out.json"}, dir.path());
    ASSERT_EQ(v.Wait(), 0) << v.Err();
    const auto doc = nlohmann::json::parse(std::ifstream(dir.path() / "out.json"));
    ASSERT_EQ(doc["tests"].size(), 1u);
    EXPECT_EQ(doc["tests"][0]["group"], "MEMTIF");
    EXPECT_NE(v.Out().find("\nMEMTIF001 "), std::string::npos) << v.Out();
  }
  {
    VantorProcess v({"list", "MEMTIF"}, dir.path());
    ASSERT_EQ(v.Wait(), 0) << v.Err();
    EXPECT_NE(v.Out().find("  KORVA MEMTIF001  "), std::string::npos) << v.Out();
  }
  {
    VantorProcess v({"run", "ALUSET001", "--quick", "--machine", "spawn.toml", "--on-error", "continue"}, dir.path());
    EXPECT_EQ(v.Wait(), 1) << v.Err();
    EXPECT_NE(v.Err().find("  Error: Unknown error attempting to load ALUPN.EXE"), std::string::npos) << v.Err();
    EXPECT_EQ(v.Out().find("Error:"), std::string::npos) << v.Out();
  }
  {
    VantorProcess v({"results"}, dir.path(), "", ProcessSetup::Homeless());
    EXPECT_EQ(v.Wait(), 2);
    EXPECT_NE(v.Err().find("no results directory: set HOME, XDG_DATA_HOME or --results"), std::string::npos) << v.Err();
  }
}

}  // namespace
}  // namespace vt::testing_vantor
