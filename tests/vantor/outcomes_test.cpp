// Each period machine through vantor: a test whose hardware the machine lacks says so
// as "not applicable" (and is no failure), every other test produces its results, and
// no figure is a capped constant or a 0 that measured nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "vantor_process.h"

namespace vt::testing_vantor {
namespace {

const std::vector<std::string> kSelection{"PIXELS",    "GLYPHS",    "MEMTIM",   "ALUSET001",
                                          "ALUSET002", "ALUSET003", "ALUSET005"};

std::set<std::string> Ids(const std::string& list) {
  std::set<std::string> ids;
  for (size_t at = 0; at < list.size(); at += 10) ids.insert("KORVA " + list.substr(at, 9));
  return ids;
}

TEST(OutcomesTest, EachMachineRunsWhatItHasAndSaysWhatItLacks) {
  const std::string pixels = "PIXELS001 PIXELS002 PIXELS003 PIXELS004 PIXELS005 PIXELS006 PIXELS007 PIXELS008 "
                             "PIXELS009";
  const std::string moves32 = "PIXELS003 PIXELS005 PIXELS007 PIXELS009 GLYPHS005";
  const std::string extended = "MEMTIM001 MEMTIM004 MEMTIM007 MEMTIM010 MEMTIM013 MEMTIM016";
  const struct {
    const char* machine;
    std::string not_applicable;
  } cases[] = {
      {"display = \"vga\"", ""},
      {"display = \"ega\"", ""},
      {"display = \"cga\"", pixels},
      {"display = \"hercules\"", pixels},
      {"display = \"mono\"", pixels + " MEMTIM019 MEMTIM020 MEMTIM021 MEMTIM022 MEMTIM023 MEMTIM024"},
      {"display = \"incolor\"", pixels + " GLYPHS001 GLYPHS002 GLYPHS003 GLYPHS004 GLYPHS005"},
      {"processor = \"80286\"", moves32 + " MEMTIM013 MEMTIM016 MEMTIM023 MEMTIM024 MEMTIM027"},
      {"processor = \"8088\"",
       moves32 + " " + extended + " MEMTIM023 MEMTIM024 MEMTIM027 ALUSET001 ALUSET002 ALUSET003"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    TempDir dir("vantor-outcomes");
    dir.Write("machine.toml", std::string("[machine]\nclock = \"virtual\"\n") + c.machine + "\n");
    std::vector<std::string> args{"run"};
    args.insert(args.end(), kSelection.begin(), kSelection.end());
    for (const char* a : {"--quick", "--machine", "machine.toml", "--json", "out.json"}) args.push_back(a);
    VantorProcess v(args, dir.path(), dir.path().string());
    EXPECT_EQ(v.Wait(), 0) << v.Out() << v.Err();
    const auto doc = nlohmann::json::parse(std::ifstream(dir.path() / "out.json"));
    const std::set<std::string> expected = Ids(c.not_applicable);
    std::set<std::string> not_applicable;
    for (const auto& t : doc["tests"]) {
      const std::string id = t["id"];
      const std::string outcome = t["outcome"];
      if (outcome == "not applicable") {
        not_applicable.insert(id);
        EXPECT_FALSE(t["reason"].get<std::string>().empty()) << id;
      } else {
        EXPECT_EQ(outcome, id == "KORVA ALUSET005" ? "reserved" : "produced") << id << " " << t.dump();
      }
    }
    EXPECT_EQ(not_applicable, expected);
    for (const auto& r : doc["results"]) {
      EXPECT_FALSE(not_applicable.count(r["test"])) << "a test that does not apply has no figure: " << r.dump();
      EXPECT_NE(r["value"], 4294967295u) << r.dump();
      if (r["value"] == 0) {
        EXPECT_FALSE(r["measured"].get<bool>()) << "a 0 says it measured nothing: " << r.dump();
      }
    }
    if (!expected.empty()) {
      EXPECT_NE(v.Out().find("Not applicable on this machine: "), std::string::npos) << v.Out();
    }
  }
}

}  // namespace
}  // namespace vt::testing_vantor

namespace vt::testing_vantor {
namespace {

// A fault kind fires where its list says, also when a child of the test or the shell
// on the test's behalf meets it, and the test's outcome names it.
TEST(OutcomesTest, FaultKindsFireWhereTheySayAndTheOutcomeNamesThem) {
  const struct {
    const char* kind;
    const char* test;
    const char* machine;
  } cases[] = {
      {"spawn", "ALUSET001", ""},                         // the start the test asks the shell for
      {"extender.biosseg", "ALUSET001", ""},              // in the protected-mode mix child
      {"extender.maprealseg", "ALUSET001", ""},
      {"bios.block_move", "MEMTIM001", "ramdisk_kb = 512\n"},  // the look for a VDISK RAM disk
  };
  TempDir dir("vantor-fault-kinds");
  for (const auto& c : cases) {
    dir.Write("faults.toml", std::string("[machine]\nclock = \"virtual\"\n") + c.machine + "[[fault]]\nkind = \"" +
                                 c.kind + "\"\nat = 1\n");
    VantorProcess v({"run", c.test, "--quick", "--machine", "faults.toml", "--on-error", "continue", "--json", "out.json"},
                    dir.path());
    v.Wait();
    const auto doc = nlohmann::json::parse(std::ifstream(dir.path() / "out.json"));
    EXPECT_EQ(doc["tests"][0]["injected_faults"], nlohmann::json::array({std::string(c.kind) + " x1"}))
        << c.kind << ": " << v.Err();
  }
}

}  // namespace
}  // namespace vt::testing_vantor
