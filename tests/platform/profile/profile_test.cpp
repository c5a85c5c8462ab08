#include "platform/profile/machine_profile.h"

#include "platform/machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vt {
namespace {

TEST(ProfileTest, ReadsBackWhatItWrites) {
  MachineProfile p;
  p.processor = "80386";
  p.fpu = false;
  p.extended_kb = 4096;
  p.virtual_clock = true;
  p.start_time = "23:59:50";
  p.display = DisplayAdapter::kMonochrome;
  p.drives = {{'C', "/tmp/c"}, {'D', ""}};
  p.clock_step_us = 250;
  p.faults = {{"dos.48", 2, 3, 8}};
  p.cpu_engine = "interpreter";
  std::string error;
  auto back = ParseMachineProfile(p.ToToml(), &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->processor, "80386");
  EXPECT_FALSE(back->fpu);
  EXPECT_EQ(back->extended_kb, 4096u);
  EXPECT_TRUE(back->virtual_clock);
  EXPECT_EQ(back->clock_step_us, 250u);
  EXPECT_EQ(back->start_time, "23:59:50");
  EXPECT_EQ(back->display, DisplayAdapter::kMonochrome);
  ASSERT_EQ(back->drives.size(), 2u);
  EXPECT_EQ(back->drives[1].letter, 'D');
  ASSERT_EQ(back->faults.size(), 1u);
  EXPECT_EQ(back->faults[0].every, 3u);
  EXPECT_EQ(back->faults[0].code, 8);
  EXPECT_EQ(back->cpu_engine, "interpreter");
}

TEST(ProfileTest, BadInputGetsAClearError) {
  const std::pair<const char*, const char*> cases[] = {
      {"[machine]\nprocessor = \"Z80\"", "line 2: processor must be one of \"8086\", \"8088\", \"V30\", \"V20\", \"80186\", \"80188\", \"80286\", \"80386\", \"80486\", not \"Z80\""},
      {"[machine]\nextended_kb = 100000", "extended_kb"},
      {"[machine]\nclock = \"fast\"", "clock"},
      {"[machine]\ncpu_engine = \"jit\"", "cpu_engine"},
      {"[machine]\nstart_time = \"25:00:00\"", "start_time"},
      {"[[drive]]\nletter = \"CD\"", "line 2: letter must be one letter"},
      {"[[drive]]\nletter = \"C\"\n[[drive]]\nletter = \"c\"", "given twice"},
      {"[[fault]]\nat = 0\nkind = \"spawn\"", "line 2: at must be a whole number from 1"},
      {"[machine\n", "profile: line 1"},
      // Wrong types and unknown names: the key and its line.
      {"[machine]\nextended_kb = \"lots\"", "line 2: extended_kb must be a whole number from 0 to 65536, not \"lots\""},
      {"[machine]\nname = \"a\"\nfpu = \"yes\"", "line 3: fpu must be true or false, not \"yes\""},
      {"[machine]\nprocessor = 80486", "line 2: processor must be one of"},
      {"[machine]\ncountry = 1.5", "line 2: country must be a whole number"},
      {"[[drive]]\nletter = \"C\"\npath = 5", "line 3: path must be a text in quotes, not 5"},
      {"[machine]\nbogus_key = 1", "line 2: unknown key \"bogus_key\" in [machine]"},
      {"[machine]\n\n[machinery]\nx = 1", "line 3: unknown table [machinery]"},
      {"[[disks]]\nx = 1", "line 1: unknown table [[disks]]"},
      {"name = \"top\"", "line 1: unknown key \"name\""},
      {"machine = 5", "line 1: machine must be a table"},
      {"[[fault]]\nkind = \"spawn\"\nwhen = 2", "line 3: unknown key \"when\" in [[fault]]"},
      {"[[drive]]\npath = \"\"", "line 1: a [[drive]] needs a letter"},
      {"[machine]\nname = \"486\\u001b[2J\"", "line 2: name must be one line without control characters"},
      {"[machine]\nname = \"a\\nb\"", "line 2: name must be one line without control characters"},
      // Fault kinds that no service counts.
      {"[[fault]]\nkind = \"nonsense\"", "line 2: kind \"nonsense\" is no fault kind; known: dos.XX"},
      {"[[fault]]\nkind = \"disk.writ\"", "no fault kind"},
      {"[[fault]]\nkind = \"dos.4G\"", "no fault kind"},
      {"[[fault]]\nkind = \"dos.480\"", "no fault kind"},
  };
  for (const auto& [text, expected] : cases) {
    std::string error;
    EXPECT_FALSE(ParseMachineProfile(text, &error)) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
}

// Texts the parser would nest without end, or the machine could not hold, are refused
// before or after parsing with the reason; a string or comment full of dots is no key.
TEST(ProfileTest, TextsBeyondTheReadersBoundsAreRefused) {
  auto repeat = [](const std::string& part, size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += part;
    return text;
  };
  const std::string deep = "a" + repeat(".a", 29999);  // 60 KB, within the size bound
  std::string faults;
  while (faults.size() < 62000) faults += "[[fault]]\nkind=\"spawn\"\n";
  const struct {
    std::string text, expected;
  } cases[] = {
      {"[" + deep + "]\n", "a dotted key of 30000 parts; no key has more than 16"},
      {deep + " = 1\n", "a dotted key of 30000 parts"},
      {"[machine]\nx = {" + deep + " = 1}\n", "a dotted key of 30000 parts"},
      {"a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q = 1", "a dotted key of 17 parts"},
      {"# " + repeat(".", 70000), "larger than 65536 bytes"},
      {faults, "more than the 61439 a machine holds"},
  };
  for (const auto& [text, expected] : cases) {
    std::string error;
    EXPECT_FALSE(ParseMachineProfile(text, &error)) << text.substr(0, 80);
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
  for (const std::string& text : {"[machine]\nname = \"" + repeat("a.", 1000) + "\"\n# " + repeat(".", 1000) + "\n",
                                  "[machine]\nname = '''" + repeat("a.", 100) + "'''\n# '''\n"}) {
    std::string error;
    EXPECT_TRUE(ParseMachineProfile(text, &error)) << error;
  }
}

TEST(ProfileTest, MemoryIsWhatTheProcessorAddresses) {
  const struct {
    const char* text;
    uint32_t extended_kb;  // when read
    const char* error;     // else
  } cases[] = {
      // Left out: the default, cut to the bus (16 MiB with the 64 KB above 1 MiB; 1 MiB).
      {"[machine]\nprocessor = \"80286\"", 15296, nullptr},
      {"[machine]\nprocessor = \"V20\"", 0, nullptr},
      {"[machine]\nprocessor = \"80386\"\nextended_kb = 65536", 65536, nullptr},
      {"[machine]\nextended_kb = 15360\nprocessor = \"80286\"", 0,
       "line 2: extended_kb 15360 does not fit the 16 MiB an 80286 addresses: at most 15296"},
      {"[machine]\nprocessor = \"8088\"\nextended_kb = 1", 0,
       "line 3: extended_kb 1 does not fit the 1 MiB an 8088 addresses: at most 0 (no extended memory)"},
      {"[machine]\nprocessor = \"80286\"\ncmos_extended_kb = 15361", 0,
       "line 3: cmos_extended_kb 15361 does not fit the 16 MiB an 80286 addresses: at most 15360"},
      {"[machine]\nprocessor = \"80286\"\nxms = false\nbios_extended_kb = 16384", 0, "line 4: bios_extended_kb"},
      {"[machine]\nprocessor = \"V30\"\nramdisk_kb = 64", 0, "line 3: ramdisk_kb 64 does not fit the 1 MiB a V30"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto p = ParseMachineProfile(c.text, &error);
    if (c.error) {
      EXPECT_FALSE(p) << c.text;
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(p) << c.text << ": " << error;
    EXPECT_EQ(p->extended_kb, c.extended_kb) << c.text;
  }
  // A profile built in code is cut to the bus: the machine's memory ends at 16 MiB
  // and the CMOS counts no more.
  MachineProfile p;
  p.processor = "80286";
  p.virtual_clock = true;
  auto m = Machine::Create(p);
  EXPECT_EQ(m->memory().size(), 16u * 1024 * 1024);
  EXPECT_EQ(m->cmos_extended_kb(), 15360);
}

TEST(ProfileTest, FaultKindsTakeHexDigitsInEitherCase) {
  std::string error;
  auto p = ParseMachineProfile("[[fault]]\nkind = \"dos.2a\"\ncode = 5\n[[fault]]\nkind = \"dos.4A\"", &error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->faults[0].kind, "dos.2A");
  EXPECT_EQ(p->faults[1].kind, "dos.4A");
  // The fault written in lower case fires: get-date fails once, then works.
  auto m = Machine::Create(*p);
  Regs r;
  r.ax = 0x2A00;
  m->Int(0x21, r);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 5);
  r = Regs{};
  r.ax = 0x2A00;
  m->Int(0x21, r);
  EXPECT_FALSE(r.carry());
}

TEST(ProfileTest, LoadingChecksTheFileAndEveryDrivePath) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(testing::TempDir()) / "profile_load_test";
  fs::create_directories(dir / "d");
  std::ofstream(dir / "plain") << "x";
  auto load_with_path = [&](const std::string& path) {
    std::ofstream(dir / "p.toml") << "[[drive]]\nletter = \"D\"\npath = \"" << path << "\"\n";
    std::string error;
    auto p = LoadMachineProfile((dir / "p.toml").string(), &error);
    return std::make_pair(p, error);
  };
  auto [good, no_error] = load_with_path((dir / "d").string());
  ASSERT_TRUE(good) << no_error;
  EXPECT_EQ(good->drives[0].host_dir, (dir / "d").string());
  for (const auto& [path, expected] : {std::pair{(dir / "missing").string(), "does not exist"},
                                       std::pair{(dir / "plain").string(), "is not a directory"}}) {
    auto [p, error] = load_with_path(path);
    EXPECT_FALSE(p);
    EXPECT_NE(error.find("drive D: path " + path + " " + expected), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(LoadMachineProfile(dir.string(), &error));
  EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
  // The file's name comes with every reason, also one of the reader's bounds.
  std::ofstream(dir / "big.toml") << "[machine]\n" << std::string(70000, '#');
  EXPECT_FALSE(LoadMachineProfile((dir / "big.toml").string(), &error));
  EXPECT_NE(error.find((dir / "big.toml").string() + ": larger than 65536 bytes"), std::string::npos) << error;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vt
