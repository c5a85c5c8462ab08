#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "lang/lngc/lng_writer.h"
#include "lang/lngc/source_parser.h"
#include "platform/runtime/result_note.h"
#include "tests/rundown/rundown_fixture.h"

namespace vt::rundown {
namespace {

constexpr uint16_t kEsc = Keyboard::kEsc;
constexpr char kErrorText[] = "The result file cannot be written. The test has ended.";

std::string Lines(const std::string& line) {
  std::string all;
  for (int i = 0; i < 365; ++i) all += line + "\r\n";
  return all;
}

// Seconds of an "hh:mm:ss.hh" time.
double Seconds(const std::string& time) {
  int h = 0, m = 0, s = 0, c = 0;
  EXPECT_EQ(std::sscanf(time.c_str(), "%d:%d:%d.%d", &h, &m, &s, &c), 4) << time;
  return h * 3600 + m * 60 + s + c / 100.0;
}

class RundownCycleTest : public RundownTest {
 protected:
  // Runs four cycles and ends with Esc and "y"; checks the rotation and that each file
  // holds the time of its cycle, one "minute" after the one before.
  void RunFourCycles(uint32_t minute_seconds) {
    options_.minute_seconds = minute_seconds;
    after_close = [&](size_t n) {
      if (n == 4) Press({kEsc, Key('y')});
    };
    EXPECT_EQ(Run(), 15);
    EXPECT_EQ(end_, RundownEnd::kConfirmed);
    ASSERT_EQ(closed_.size(), 4u);
    const char* names[] = {"RUNDOWN.001", "RUNDOWN.002", "RUNDOWN.003", "RUNDOWN.001"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(closed_[i].name, names[i]);
    EXPECT_EQ(closed_[0].content, Lines("Time on battery:      00:00:00.00"));
    for (size_t i = 1; i < 4; ++i) {
      const std::string time = closed_[i].content.substr(22, 11);
      EXPECT_EQ(closed_[i].content, Lines("Time on battery:      " + time));
      // Started one second into a minute: each cycle a minute after the one before.
      EXPECT_NEAR(Seconds(time), double(minute_seconds) * double(i) - 1, 0.2) << time;
    }
    EXPECT_EQ(File("RUNDOWN.001"), closed_[3].content);
    EXPECT_EQ(File("RUNDOWN.002"), closed_[1].content);
    EXPECT_EQ(File("RUNDOWN.003"), closed_[2].content);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/RUNDOWN.CSV")) << "no battery, no log";
  }
};

TEST_F(RundownCycleTest, FilesRotateAndHoldTheTimeOfTheirMinute) {
  RunFourCycles(60);
}

TEST_F(RundownCycleTest, AShorterMinuteMakesShorterCycles) { RunFourCycles(2); }

TEST_F(RundownTest, LabelAndSeparatorsComeFromTheLanguage) {
  options_.language_file = VT_LANGUAGE_FILE_DE;
  after_close = [&](size_t) { Press({kEsc, Key('J')}); };
  EXPECT_EQ(Run(), 15);
  ASSERT_EQ(closed_.size(), 1u);
  EXPECT_EQ(closed_[0].content, Lines("Zeit mit Akku:        00.00.00,00"));
}

TEST_F(RundownTest, TheTimerHandlerCountsEveryTickAndChainsToTheBios) {
  Machine& m = machine();
  const uint32_t bios_start = bios_timer::ReadTickCount(m);
  after_close = [&](size_t n) {
    EXPECT_FALSE(m.Vector(0x08) == Machine::BuiltinVector(0x08)) << "hooked while running";
    if (n == 2) Press({kEsc, Key('y')});
  };
  EXPECT_EQ(Run(), 15);
  EXPECT_TRUE(m.Vector(0x08) == Machine::BuiltinVector(0x08)) << "given back";
  EXPECT_GT(CountedTicks(), 1000u);
  EXPECT_EQ(bios_timer::ReadTickCount(m) - bios_start, CountedTicks());
}

TEST_F(RundownTest, TheScreenShowsTheFillsTheBoxAndThePrompt) {
  const std::string title = "Battery rundown test - running on power ";
  const std::string fill = title + title;
  const std::string blank35(35, ' ');
  const std::string across = "\xCD";
  std::string top = "\xC9", bottom = "\xC8";
  for (int i = 0; i < 33; ++i) top += across, bottom += across;
  top += "\xBB";
  bottom += "\xBC";
  auto boxed = [&](const std::string& middle) { return fill.substr(0, 21) + middle + fill.substr(56); };
  std::vector<std::string> running, prompted;
  instead_of_dos = [&](Regs& r) {
    if (r.ah() == 0x2C && running.empty())
      for (int row = 0; row < 25; ++row) running.push_back(ScreenRow(row));
    return false;
  };
  after_print = [&](const std::string& text) {
    if (text == "End the rundown test (y/n)? ") prompted.push_back(ScreenRow(10));
  };
  after_close = [&](size_t) { Press({kEsc, Key('y')}); };
  EXPECT_EQ(Run(), 15);
  ASSERT_EQ(running.size(), 25u);
  for (int row : {0, 7, 13, 23}) EXPECT_EQ(running[size_t(row)], fill) << row;
  EXPECT_EQ(running[8], boxed(blank35));
  EXPECT_EQ(running[9], boxed(top));
  EXPECT_EQ(running[10], boxed("\xBA  Time on battery:  00:00:00.00  \xBA"));
  EXPECT_EQ(running[11], boxed(bottom));
  EXPECT_EQ(running[12], boxed(blank35));
  EXPECT_EQ(running[24], std::string(80, ' '));
  ASSERT_EQ(prompted.size(), 1u);
  EXPECT_EQ(prompted[0], boxed("\xBA  End the rundown test (y/n)? 0  \xBA"));
  for (int row : {0, 10, 24}) EXPECT_EQ(ScreenRow(row), std::string(80, ' ')) << "cleared at the end";
}

// Keys typed after the first file; the run ends at the first prompt answered yes, or
// after the second file.
struct PromptCase {
  const char* what;
  std::vector<uint16_t> keys;
  size_t files;
  size_t prompts;
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.what; }

class RundownPromptTest : public RundownTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(RundownPromptTest, EscAsksAndTheLettersAnswer) {
  const PromptCase& c = GetParam();
  after_close = [&](size_t n) {
    if (n == 1)
      for (uint16_t k : c.keys) Press({k});
    if (n == 2) Press({kEsc, Key('y')});
  };
  EXPECT_EQ(Run(), 15);
  EXPECT_EQ(end_, RundownEnd::kConfirmed);
  EXPECT_EQ(closed_.size(), c.files);
  EXPECT_EQ(Printed("End the rundown test (y/n)? "), c.prompts);
  // The box once a cycle, and again after every prompt answered no.
  EXPECT_EQ(Printed("╔═════════════════════════════════╗"), 0u) << "texts are code page 437";
  EXPECT_EQ(Printed("\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB"),
            c.files + c.prompts - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RundownPromptTest,
    testing::Values(PromptCase{"yes", {kEsc, Key('y')}, 1, 1},
                    PromptCase{"upper-case yes", {kEsc, Key('Y')}, 1, 1},
                    PromptCase{"stray keys dropped and ignored", {Key('q'), kEsc, Key('z'), Key('y')}, 1, 1},
                    PromptCase{"no", {kEsc, Key('n')}, 2, 2},
                    PromptCase{"upper-case no", {kEsc, Key('N')}, 2, 2},
                    PromptCase{"a stray key, then Esc", {kEsc, Key('x'), kEsc}, 2, 2}),
    [](const testing::TestParamInfo<PromptCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(uint8_t(*p))) name += *p;
      return name;
    });

// A DOS answer in place of the real one: the n-th call of a function fails, or writes
// one byte less than it was given.
struct WriteFault {
  const char* what;
  uint8_t function;
  int nth;
  bool short_write;
};

void PrintTo(const WriteFault& f, std::ostream* os) { *os << f.what; }

class RundownWriteErrorTest : public RundownTest, public testing::WithParamInterface<WriteFault> {};

TEST_P(RundownWriteErrorTest, TakesTheErrorExit) {
  const WriteFault& f = GetParam();
  int calls = 0;
  instead_of_dos = [&](Regs& r) {
    if (r.ah() != f.function || ++calls != f.nth) return false;
    if (f.short_write) {
      r.ax = uint16_t(r.cx - 1);
      r.set_carry(false);
    } else {
      r.ax = 5;
      r.set_carry(true);
    }
    return true;
  };
  after_close = [&](size_t) { Press({kEsc, Key('y')}); };
  EXPECT_EQ(Run(), 15);
  EXPECT_EQ(end_, RundownEnd::kWriteError);
  ASSERT_FALSE(prints_.empty());
  EXPECT_EQ(prints_.back(), kErrorText);
  EXPECT_TRUE(machine().Vector(0x08) == Machine::BuiltinVector(0x08));
}

INSTANTIATE_TEST_SUITE_P(Faults, RundownWriteErrorTest,
                         testing::Values(WriteFault{"create", 0x3C, 1, false}, WriteFault{"seek", 0x42, 1, false},
                                         WriteFault{"label", 0x40, 1, false}, WriteFault{"time", 0x40, 2, false},
                                         WriteFault{"line_end", 0x40, 3, false},
                                         WriteFault{"short_label", 0x40, 1, true},
                                         WriteFault{"short_time", 0x40, 200 * 3 + 2, true},
                                         WriteFault{"short_line_end", 0x40, 364 * 3 + 3, true},
                                         WriteFault{"close", 0x3E, 1, false}),
                         [](const testing::TestParamInfo<WriteFault>& info) { return std::string(info.param.what); });

TEST_F(RundownTest, AResultFileThatCannotBeCreatedOnDiskEndsTheRun) {
  std::filesystem::create_directory(dir_ + "/RUNDOWN.002");
  after_close = [&](size_t) { Press({kEsc, Key('n')}); };
  EXPECT_EQ(Run(), 15);
  EXPECT_EQ(end_, RundownEnd::kWriteError);
  EXPECT_EQ(closed_.size(), 1u);
  EXPECT_EQ(prints_.back(), kErrorText);
}

TEST_F(RundownTest, AResultFileThatIsNoRegularFileIsRefusedWithTheReasonAndALinkToOneIsWrittenThrough) {
  namespace fs = std::filesystem;
  const std::string name = dir_ + "/RUNDOWN.001";
  const struct {
    const char* what;
    std::function<void()> make;
    const char* reason;  // nullptr: written through the link
  } cases[] = {
      {"a FIFO", [&] { mkfifo(name.c_str(), 0600); }, "a FIFO, not a regular file"},
      {"a link to a device", [&] { fs::create_symlink("/dev/null", name); }, "a character device, not a regular file"},
      {"a link to nothing", [&] { fs::create_symlink(dir_ + "/elsewhere", name); },
       "a link to nothing; no file is made where it points"},
      {"a link to a file", [&] {
         std::ofstream(dir_ + "/kept") << "old";
         fs::create_symlink(dir_ + "/kept", name);
       }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(name);
    c.make();
    closed_.clear();
    rt::TakeHostError();
    after_close = [&](size_t) { Press({kEsc, Key(data().yep[0])}); };
    EXPECT_EQ(Run(), 15);
    if (c.reason) {
      EXPECT_EQ(end_, RundownEnd::kWriteError);
      EXPECT_TRUE(closed_.empty());
      EXPECT_EQ(rt::TakeHostError(), name + ": " + c.reason);
      EXPECT_FALSE(fs::exists(dir_ + "/elsewhere"));
    } else {
      EXPECT_EQ(end_, RundownEnd::kConfirmed);
      EXPECT_TRUE(fs::is_symlink(name));
      EXPECT_EQ(File("kept").size(), closed_.at(0).content.size());
    }
  }
}

TEST_F(RundownTest, AFileTheDiskCannotCommitEndsTheRun) {
  machine().faults().Add(FaultSpec{"disk.commit", 2, 0, 0});
  after_close = [&](size_t) { Press({kEsc, Key('n')}); };
  EXPECT_EQ(Run(), 15);
  EXPECT_EQ(end_, RundownEnd::kWriteError);
  EXPECT_EQ(closed_.size(), 1u) << "the second close fails";
  EXPECT_EQ(prints_.back(), kErrorText);
}

TEST_F(RundownTest, LanguageDataThatCannotBeLoadedEndsBeforeTheStart) {
  options_.language_file = dir_ + "/MISSING.LNG";
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Error initializing international support.\n"),
            std::string::npos);

  std::string error;
  auto source = lngc::ParseSource("country 1\nmodule 0\n0 \"zero\"\n", &error);
  ASSERT_TRUE(source) << error;
  auto file = lngc::BuildLanguageFile(*source, &error);
  ASSERT_TRUE(file) << error;
  options_.language_file = dir_ + "/SMALL.LNG";
  std::ofstream(options_.language_file, std::ios::binary).write(reinterpret_cast<const char*>(file->data()), std::streamsize(file->size()));
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(end_, RundownEnd::kNotStarted);
  EXPECT_TRUE(closed_.empty());
}

TEST_F(RundownTest, ABatteryGetsALineACycleInTheLog) {
  const std::string supply = dir_ + "/power_supply/BAT0";
  std::filesystem::create_directories(supply);
  std::ofstream(supply + "/type") << "Battery\n";
  std::ofstream(supply + "/capacity") << "80\n";
  std::ofstream(supply + "/status") << "Discharging\n";
  options_.power_supply = dir_ + "/power_supply";
  options_.language_file = VT_LANGUAGE_FILE_DE;
  after_close = [&](size_t n) {
    if (n == 2) Press({kEsc, Key('j')});
  };
  EXPECT_EQ(Run(), 15);
  ASSERT_EQ(closed_.size(), 2u);
  std::string second = closed_[1].content.substr(22, 11);
  second[2] = second[5] = ':';
  second[8] = '.';
  // The rows of a measurement follow its heading: those of the next one start anew.
  EXPECT_EQ(File("RUNDOWN.CSV"), "elapsed,percent,status\n00:00:00.00,80,discharging\n" + second + ",80,discharging\n");
}

}  // namespace
}  // namespace vt::rundown
