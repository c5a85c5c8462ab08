// Where installed programs find the suite's files, and the shipped machine profiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/machine.h"
#include "platform/runtime/program_files.h"
#include "shell/run/shipped_profiles.h"
#include "tests/support/temp_dir.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

class ProgramFilesTest : public TempDir {};

TEST_F(ProgramFilesTest, InstalledLayoutsAndTheBuildTree) {
  const std::string prefix = (dir_ / "usr").string();
  fs::create_directories(prefix + "/bin");
  fs::create_directories(prefix + "/lib/vantor");
  fs::create_directories(dir_ / "build/bin");
  const std::string programs = prefix + "/lib/vantor", data = prefix + "/share/vantor";
  struct Case {
    std::string exe_dir, programs, data;
  } cases[] = {
      {prefix + "/bin", programs, data},           // vantor, rundown
      {prefix + "/bin/", programs, data},
      {prefix + "/lib/vantor", programs, data},    // a child program, a module run by hand
      {(dir_ / "build/bin").string(), (dir_ / "build/bin").string(), (dir_ / "build/bin").string()},
      // A bin without lib/vantor beside it is no installed layout.
      {(dir_ / "other/bin").string(), (dir_ / "other/bin").string(), (dir_ / "other/bin").string()},
  };
  for (const auto& c : cases) {
    const ProgramFiles files = ProgramFiles::Around(c.exe_dir);
    EXPECT_EQ(files.programs, c.programs) << c.exe_dir;
    EXPECT_EQ(files.data, c.data) << c.exe_dir;
  }
  EXPECT_EQ(ProgramFiles::Around(prefix + "/bin").profiles(), data + "/profiles");
}

TEST(ProgramFilesOfThisProcessTest, TheBuildTreeHasEverythingInItsProgramDirectory) {
  const ProgramFiles& files = ProgramFiles::OfThisProcess();
  EXPECT_EQ(files.programs, Machine::ProgramDirectory());
  EXPECT_TRUE(fs::exists(std::string(VT_BIN_DIR) + "/VOXSTR.LNG"));
  EXPECT_TRUE(fs::exists(std::string(VT_BIN_DIR) + "/profiles/at286.toml"));
}

// Every profile that ships loads, names itself after its file, says what it is in its
// opening comment, and makes a machine.
TEST(ShippedProfilesTest, EveryShippedProfileLoadsAndMakesAMachine) {
  const auto profiles = ShippedProfiles(VT_PROFILE_SOURCES);
  std::set<std::string> names;
  for (const auto& p : profiles) {
    SCOPED_TRACE(p.path);
    names.insert(p.name);
    ASSERT_TRUE(p.profile) << p.error;
    EXPECT_EQ(p.profile->name, p.name);
    EXPECT_GT(p.description.size(), 10u);
    std::string error;
    const auto loaded = LoadMachineProfile(p.path, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_NO_THROW(Machine::Create(*loaded));
  }
  for (const char* needed : {"xt8088", "at286", "herc286", "pc386", "pc486"}) EXPECT_TRUE(names.count(needed)) << needed;
}

TEST(ShippedProfilesTest, ThePeriodMachinesAreWhatTheirNamesSay) {
  std::map<std::string, MachineProfile> by_name;
  for (const auto& p : ShippedProfiles(VT_PROFILE_SOURCES))
    if (p.profile) by_name[p.name] = *p.profile;
  ASSERT_EQ(by_name.count("xt8088") + by_name.count("at286") + by_name.count("pc386") + by_name.count("pc486") +
                by_name.count("herc286"),
            5u);
  EXPECT_EQ(by_name["xt8088"].processor, "8088");
  EXPECT_EQ(by_name["xt8088"].display, DisplayAdapter::kCga);
  EXPECT_EQ(by_name["xt8088"].extended_kb, 0u);
  EXPECT_EQ(by_name["at286"].processor, "80286");
  EXPECT_EQ(by_name["at286"].display, DisplayAdapter::kEga);
  EXPECT_EQ(by_name["pc386"].processor, "80386");
  EXPECT_EQ(by_name["pc386"].display, DisplayAdapter::kVga);
  EXPECT_TRUE(by_name["pc386"].xms);
  EXPECT_EQ(by_name["pc486"].processor, "80486");
  EXPECT_TRUE(by_name["pc486"].xms);
  EXPECT_GT(by_name["pc486"].ramdisk_kb, 0u);
  EXPECT_EQ(by_name["herc286"].display, DisplayAdapter::kHercules);
  // Each runs on the period clock at its machine's rate.
  const std::pair<const char*, uint32_t> rates[] = {
      {"xt8088", 4770000}, {"at286", 8000000}, {"herc286", 10000000}, {"pc386", 25000000}, {"pc486", 33000000}};
  for (const auto& [name, hz] : rates) {
    EXPECT_TRUE(by_name[name].period_clock) << name;
    EXPECT_EQ(by_name[name].PeriodHz(), hz) << name;
  }
}

class ProfilePathTest : public TempDir {};

TEST_F(ProfilePathTest, APathWinsThenANameAndAnUnknownNameListsTheNames) {
  const fs::path shipped = dir_ / "profiles";
  fs::create_directories(shipped);
  std::ofstream(shipped / "at286.toml") << "# at286: an AT. More.\n[machine]\nname = \"at286\"\n";
  std::ofstream(shipped / "pc486.toml") << "[machine]\n";
  std::ofstream(shipped / "not a name.toml") << "[machine]\n";
  std::ofstream(dir_ / "at286") << "[machine]\n";
  std::string error;
  EXPECT_EQ(ProfilePath("at286", shipped.string(), &error), shipped / "at286.toml");
  EXPECT_EQ(ProfilePath((dir_ / "at286").string(), shipped.string(), &error), dir_ / "at286");
  EXPECT_EQ(ProfilePath((shipped / "pc486.toml").string(), shipped.string(), &error), shipped / "pc486.toml");
  // What is no plain name is a path: missing, it is refused with the shipped names.
  for (const char* path : {"../profiles/at286", "at286.toml"}) {
    EXPECT_FALSE(ProfilePath(path, shipped.string(), &error)) << path;
    EXPECT_EQ(error, "--machine " + std::string(path) + ": no such file (profiles: at286, pc486)");
  }
  EXPECT_FALSE(ProfilePath("at386", shipped.string(), &error));
  EXPECT_NE(error.find("--machine at386: "), std::string::npos) << error;
  EXPECT_NE(error.find("(profiles: at286, pc486)"), std::string::npos) << error;
  const auto list = ShippedProfiles(shipped.string());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].description, "an AT");
  // A profile beyond the reader's bound is listed with the reason, not read whole.
  std::ofstream(shipped / "huge.toml") << "[machine]\n" << std::string(100000, '#');
  const auto with_huge = ShippedProfiles(shipped.string());
  ASSERT_EQ(with_huge.size(), 3u);
  EXPECT_FALSE(with_huge[1].profile);
  EXPECT_NE(with_huge[1].error.find("huge.toml: larger than 65536 bytes"), std::string::npos) << with_huge[1].error;
}

}  // namespace
}  // namespace vt
