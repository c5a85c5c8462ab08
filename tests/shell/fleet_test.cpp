// Result files of many hosts: the files of folders, a column per host, the base host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/report/fleet.h"
#include "shell/report/fleet_report.h"
#include "tests/support/temp_dir.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// A result file of `host` with a STREAM rate (hundredths of KB/s), a SEEKER time
// (hundredths of a ms) and a MEMTIM address.
SavedResults HostFile(const std::string& path, const std::string& host, uint64_t rate, uint64_t seek) {
  nlohmann::json results = nlohmann::json::array();
  const auto item = [&](const char* group, const char* id, const char* unit_string, uint64_t value, int divisor) {
    results.push_back({{"group", group}, {"test", id}, {"id", id}, {"name", id}, {"unit", "u"},
                       {"unit_string", unit_string}, {"divisor", divisor}, {"value", value}});
  };
  item("STREAM", "KORVA STREAM003", "8:2", rate, 100);
  item("SEEKER", "KORVA SEEKER001", "7:3", seek, 100);
  item("MEMTIM", "KORVA MEMTIM003", "11:5", 16838656, 1);
  nlohmann::json meta{{"profile", "at286"}, {"mode", "quick"}, {"start", "2026-12-20T10:00:00"}};
  if (!host.empty()) meta["host"] = {{"name", host}, {"processor", "AMD EPYC"}, {"cores", 4}, {"memory_kb", 8388608}};
  return {path, {{"metadata", meta}, {"results", results}, {"tests", nlohmann::json::array()}}};
}

// The unit texts of module 0 the tables use, as the English language file has them.
class UnitStrings : public ShellStrings {
 public:
  FarPtr VantorObject() override { return {}; }
  FarPtr TestObject() override { return {}; }
  bool LoadTestModule(int16_t) override { return false; }
  std::string Text(uint32_t id) override {
    switch (id) {
      case text::kKbPerSecond: return "KB/s";
      case text::kMilliseconds: return "ms";
      case text::kBytesPerSecondStem: return "B/s";
      case text::kSecondsStem: return "s";
      case text::kSiPrefixes: return "n \u00B5 m k M G T P E Z Y";
      case text::kRatioTo: return "Ratio to %s";
      case text::kHostFlagLegend: return "* differs from %s";
      case text::kBarLegend: return "Bar: mean ratio to %s";
      default: return "";
    }
  }
};

class FleetTest : public TempDir {};

TEST_F(FleetTest, FoldersStandForTheResultFilesBelowThem) {
  fs::create_directories(dir_ / "results/beta/nested");
  fs::create_directories(dir_ / "results/alpha");
  for (const char* f : {"results/beta/nested/b.json", "results/alpha/a.json", "results/alpha/notes.txt", "one.json"})
    std::ofstream(dir_ / f) << "{}";
  const auto paths = ResultFilePaths({(dir_ / "one.json").string(), (dir_ / "results").string()});
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], dir_ / "one.json");
  EXPECT_EQ(paths[1], dir_ / "results/alpha/a.json");
  EXPECT_EQ(paths[2], dir_ / "results/beta/nested/b.json");
}

TEST(FleetNamesTest, ColumnsAreNamedByTheHostAndTheBaseComesFirst) {
  const std::vector<SavedResults> files{HostFile("/r/1.json", "lab01", 100, 1), HostFile("/r/2.json", "lab02", 100, 1),
                                        HostFile("/r/3.json", "lab01", 100, 1), HostFile("/r/old.json", "", 100, 1)};
  EXPECT_EQ(HostNames(files), (std::vector<std::string>{"lab01", "lab02", "lab01#2", "old"}));
  EXPECT_TRUE(SeveralHosts(files));
  EXPECT_FALSE(SeveralHosts({files[0], files[2]}));
  EXPECT_FALSE(SeveralHosts({files[0], files[3]}));  // a file of before host names
  std::string error;
  const auto ordered = BaseFirst(files, "lab02", &error);
  ASSERT_TRUE(ordered);
  EXPECT_EQ(HostNames(*ordered), (std::vector<std::string>{"lab02", "lab01", "lab01#2", "old"}));
  EXPECT_FALSE(BaseFirst(files, "lab03", &error));
  EXPECT_NE(error.find("hosts: lab01, lab02, lab01#2, old"), std::string::npos) << error;
}

// A name made for a second file of a host is never one that another file's host has.
TEST(FleetNamesTest, MadeNamesNeverTakeAHostsOwnName) {
  const struct {
    std::vector<std::string> hosts, names;
    const char* base;
    size_t base_file;  // the file --base picks
  } cases[] = {
      {{"vm", "vm", "vm#2"}, {"vm", "vm#3", "vm#2"}, "vm#2", 2},
      {{"vm#2", "vm", "vm"}, {"vm#2", "vm", "vm#3"}, "vm#2", 0},
      {{"vm", "vm#2", "vm", "vm"}, {"vm", "vm#2", "vm#3", "vm#4"}, "vm#3", 2},
  };
  for (const auto& c : cases) {
    std::vector<SavedResults> files;
    for (size_t f = 0; f < c.hosts.size(); ++f) files.push_back(HostFile("/r/" + std::to_string(f) + ".json", c.hosts[f], 1, 1));
    EXPECT_EQ(HostNames(files), c.names) << c.base;
    std::string error;
    const auto ordered = BaseFirst(files, c.base, &error);
    ASSERT_TRUE(ordered) << error;
    EXPECT_EQ((*ordered)[0].path, files[c.base_file].path) << c.base;
  }
}

TEST(FleetTableTest, ValuesOnTheRowsScaleAndRatiosToTheBaseWithoutAddresses) {
  const std::vector<SavedResults> files{HostFile("/r/a.json", "alpha", 156000000, 296),
                                        HostFile("/r/b.json", "beta", 312000000, 148)};
  UnitStrings strings;
  const ShellTexts texts(&strings);
  const auto items = CompareResults(files);
  const std::string table = FleetTable(items, files, HostNames(files), texts);
  // 1560000 KB/s of 1024 bytes = 1.60 GB/s; beta on alpha's scale; 2.96 ms. The columns
  // are as wide as the addresses.
  EXPECT_NE(table.find("1.60       3.19 GB/s"), std::string::npos) << table;
  EXPECT_NE(table.find("2.96       1.48 ms"), std::string::npos) << table;
  EXPECT_NE(table.find("0x0100F000 0x0100F000"), std::string::npos) << table;
  const std::string ratios = table.substr(table.find("Ratio to alpha"));
  EXPECT_NE(ratios.find("2.000*"), std::string::npos) << ratios;
  EXPECT_NE(ratios.find("0.500*"), std::string::npos) << ratios;
  EXPECT_EQ(ratios.find("MEMTIM003"), std::string::npos) << ratios;
  EXPECT_NE(ratios.find("\n* differs from alpha\n"), std::string::npos) << "the legend of *: " << ratios;

  std::vector<const ComparedItem*> stream;
  for (const auto& i : items) stream.push_back(&i);
  // STREAM ×2 and SEEKER ×0.5: the geometric mean leaves the address out.
  EXPECT_DOUBLE_EQ(*ModuleRatio(stream, 1), 1.0);
  EXPECT_DOUBLE_EQ(*ModuleRatio(stream, 0), 1.0);
}

TEST(FleetReportTest, TwentyHostsGetOneChartPerModuleAndAColumnEach) {
  std::vector<SavedResults> files;
  for (int h = 0; h < 20; ++h)
    files.push_back(HostFile("/r/" + std::to_string(h) + ".json", "lab" + std::to_string(h + 10),
                             uint64_t(100000000 + h * 7000000), uint64_t(300 + h * 5)));
  const auto items = CompareResults(files);
  const std::string page = FleetReport(items, files, HostNames(files), ShellTexts(nullptr));
  size_t charts = 0, bars = 0;
  for (size_t at = page.find("<svg class=\"chart\""); at != std::string::npos; at = page.find("<svg class=\"chart\"", at + 1))
    ++charts;
  for (size_t at = page.find("class=\"bar\""); at != std::string::npos; at = page.find("class=\"bar\"", at + 1)) ++bars;
  EXPECT_EQ(charts, 2u);   // STREAM, SEEKER; none for MEMTIM's addresses
  EXPECT_EQ(bars, 40u);    // a bar per host in the two charts with measurements
  EXPECT_NE(page.find("<th>lab29</th>"), std::string::npos);
  EXPECT_NE(page.find("0:133"), std::string::npos);  // the axis: ratio to the base host
}


TEST(FleetReportTest, TheAxisIsScaledToTheRatiosWithRoundTicks) {
  const struct {
    double lowest, highest;
    double widest;  // the most the axis may span: high ÷ low
  } cases[] = {
      {0.97, 1.26, 1.5}, {1.0, 1.0, 1.1}, {0.999, 1.003, 1.1}, {0.5, 2.0, 5.5}, {0.1, 10, 300}, {1e-3, 1e3, 1e7},
  };
  for (const auto& c : cases) {
    const RatioAxis axis = ScaleRatioAxis(c.lowest, c.highest);
    EXPECT_LE(axis.low, std::min(c.lowest, 1.0)) << c.lowest;
    EXPECT_GE(axis.high, std::max(c.highest, 1.0)) << c.highest;
    EXPECT_LE(axis.high / axis.low, c.widest) << c.lowest << " " << c.highest;
    EXPECT_GE(axis.ticks.size(), 3u) << c.lowest;
    EXPECT_LE(axis.ticks.size(), 12u) << c.lowest;
    EXPECT_TRUE(std::any_of(axis.ticks.begin(), axis.ticks.end(), [](double t) { return std::fabs(t - 1) < 1e-9; }))
        << "1 is a tick: " << c.lowest;
    for (double t : axis.ticks) {
      EXPECT_GE(t, axis.low - 1e-9);
      EXPECT_LE(t, axis.high + 1e-9);
    }
  }
}

// The numbers a chart stands for are on the page as text, not only in tooltips: each
// host's mean ratio over its bar, the items' lowest and highest under the chart, and
// a legend says what bar, dots, line and colours mean.
TEST(FleetReportTest, EveryBarHasItsNumberAndTheSpreadOfItsItems) {
  std::vector<SavedResults> files;
  for (int h = 0; h < 3; ++h) {
    SavedResults f = HostFile("/r/" + std::to_string(h) + ".json", "lab" + std::to_string(h + 10), 100000000, 300);
    // A second STREAM item that only the last host does 26 % faster.
    nlohmann::json item = f.doc["results"][0];
    item["id"] = "KORVA STREAM004";
    item["value"] = uint64_t(h == 2 ? 126000000 : 100000000);
    f.doc["results"].push_back(item);
    f.doc["results"][0]["value"] = uint64_t(100000000 + h * 5000000);
    files.push_back(f);
  }
  UnitStrings strings;
  const ShellTexts texts(&strings);
  const std::string page = FleetReport(CompareResults(files), files, HostNames(files), texts);
  const std::string stream = page.substr(page.find("<h2>STREAM</h2>"), page.find("<h2>SEEKER</h2>") - page.find("<h2>STREAM</h2>"));
  // lab12: STREAM003 ×1.10, STREAM004 ×1.26; the geometric mean is 1.177.
  for (const char* value : {">1.000</text>", ">1.025</text>", ">1.177</text>", ">1.100</td>", ">1.260</td>"})
    EXPECT_NE(stream.find(value), std::string::npos) << value << "\n" << stream;
  EXPECT_NE(stream.find("class=\"spread\""), std::string::npos);
  std::vector<double> ticks;
  const std::string tick = "class=\"tick\"";
  for (size_t at = stream.find(tick); at != std::string::npos; at = stream.find(tick, at + 1))
    ticks.push_back(std::stod(stream.substr(stream.find('>', at) + 1)));
  ASSERT_GE(ticks.size(), 3u) << stream;
  EXPECT_LE(*std::min_element(ticks.begin(), ticks.end()), 1.0);
  EXPECT_GE(*std::max_element(ticks.begin(), ticks.end()), 1.25);
  EXPECT_LT(*std::max_element(ticks.begin(), ticks.end()), 1.5) << "the axis is scaled to the data";
  EXPECT_NE(page.find("Bar: mean ratio to lab10"), std::string::npos);
}

}  // namespace
}  // namespace vt
