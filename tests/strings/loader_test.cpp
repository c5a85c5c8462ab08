// The loader: Init and LoadModule against files that are right, and files broken at
// each step, with the texts the loader prints.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "strings/ils.h"
#include "strings/language_file.h"
#include "tests/support/strings_fixture.h"

namespace vt {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Positions in the small file: 4 modules, 8 strings.
constexpr size_t kModuleTable = 76;
constexpr size_t kOffsetTable = kModuleTable + 2 * 4;
constexpr size_t kPool = kOffsetTable + 4 * 8;

class LoaderTest : public StringsTest {};

TEST_F(LoaderTest, InitLoadsModuleZero) {
  const std::string path = WriteLanguage(kSmallSource);
  StringObject vantor;
  CaptureStderr();
  ASSERT_EQ(vantor->Init(1, path.c_str()), 1);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(vantor->ModuleNr, 0);
  EXPECT_EQ(vantor->NumStrings, 3);
  EXPECT_EQ(vantor->PoolSize, 13u);  // "zero", "one", "two" with their NULs
  EXPECT_EQ(vantor->BasePool, vantor->Pool);
  EXPECT_STREQ(Text(vantor->GetString(StringId(0, 2))), "two");
}

TEST_F(LoaderTest, ChangedPoolByteFailsOnlyWhenTheChecksumIsChecked) {
  std::vector<uint8_t> file = CompileLanguage(kSmallSource);
  file[kPool] = 'Z';
  const std::string path = WriteFile(file);
  StringObject checked, unchecked;
  CaptureStderr();
  EXPECT_EQ(checked->Init(1, path.c_str()), 0);
  EXPECT_EQ(GetCapturedStderr(), "Checksum or country info invalid\n");
  CaptureStderr();
  EXPECT_EQ(unchecked->Init(0, path.c_str()), 1);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_STREQ(Text(unchecked->GetString(0)), "Zero");
}

TEST_F(LoaderTest, ChecksumTakesPoolBytesAsSigned) {
  struct Case {
    const char* text;
    uint16_t sum;  // of the text and its NUL
  } cases[] = {{"A", 0x0041}, {"\\xFF", 0xFFFF}, {"\\x80\\x80", 0xFF00}, {"\\x7F\\x81", 0x0000}};
  for (const Case& c : cases) {
    std::vector<uint8_t> file = CompileLanguage(std::string("module 0\n0 \"") + c.text + "\"\n");
    uint16_t stored;
    std::memcpy(&stored, file.data() + 12, 2);
    EXPECT_EQ(stored, c.sum) << c.text;
    StringObject vantor;
    EXPECT_EQ(vantor->Init(1, WriteFile(file).c_str()), 1) << c.text;
  }
  // The same pool summed unsigned does not pass.
  std::vector<uint8_t> file = CompileLanguage("module 0\n0 \"\\xFF\"\n");
  Patch<uint16_t>(file, 12, 0x00FF);
  StringObject vantor;
  CaptureStderr();
  EXPECT_EQ(vantor->Init(1, WriteFile(file).c_str()), 0);
  EXPECT_EQ(GetCapturedStderr(), "Checksum or country info invalid\n");
}

struct BrokenFile {
  const char* what;
  void (*breaks)(std::vector<uint8_t>&);
  const char* message;
};

const BrokenFile kBrokenFiles[] = {
    {"signature", [](auto& f) { f[0] = 'q'; }, "Checksum or country info invalid\n"},
    {"short header", [](auto& f) { f.resize(40); }, "Checksum or country info invalid\n"},
    {"no modules", [](auto& f) { Patch<uint16_t>(f, 22, 0); }, "StringCounts problem\n"},
    {"module table cut", [](auto& f) { f.resize(kModuleTable + 3); }, "StringCounts problem\n"},
    {"module 0 not first", [](auto& f) { Patch<uint16_t>(f, kModuleTable, 1); }, "StringCounts problem\n"},
    {"module starts fall", [](auto& f) { Patch<uint16_t>(f, kModuleTable + 4, 1); }, "StringCounts problem\n"},
    {"module start past the strings", [](auto& f) { Patch<uint16_t>(f, kModuleTable + 6, 9); },
     "StringCounts problem\n"},
    {"offset table cut", [](auto& f) { f.resize(kOffsetTable + 6); }, "ModuleStrings problem\n"},
    {"module 0 not at pool start", [](auto& f) { Patch<uint32_t>(f, kOffsetTable, 1); }, "ModuleStrings problem\n"},
    {"string outside the pool", [](auto& f) { Patch<uint32_t>(f, kOffsetTable + 4, 0x7000); },
     "ModuleChars problem\n"},
    {"pool cut", [](auto& f) { f.resize(kPool + 5); }, "ModuleChars problem\n"},
    {"module 0 not terminated", [](auto& f) { f[kPool + 12] = 'x'; }, "ModuleChars problem\n"},
};

TEST_F(LoaderTest, BrokenFilesAreRefusedWithTheirTexts) {
  for (const BrokenFile& b : kBrokenFiles) {
    std::vector<uint8_t> file = CompileLanguage(kSmallSource);
    b.breaks(file);
    StringObject vantor;
    CaptureStderr();
    EXPECT_EQ(vantor->Init(0, WriteFile(file).c_str()), 0) << b.what;
    EXPECT_EQ(GetCapturedStderr(), b.message) << b.what;
  }
}

TEST_F(LoaderTest, MissingFileIsNamed) {
  StringObject vantor;
  CaptureStderr();
  EXPECT_EQ(vantor->Init(0, "/nonexistent/VOXSTR.LNG"), 0);
  EXPECT_EQ(GetCapturedStderr(), "File /nonexistent/VOXSTR.LNG not found\n");
}

// A file that is there but cannot be opened (no descriptor left) says why, after the
// program's own line.
TEST_F(LoaderTest, AFileThatCannotBeOpenedSaysWhy) {
  const pid_t child = fork();
  if (child == 0) {
    rlimit none{3, 3};  // standard input, output and error only
    setrlimit(RLIMIT_NOFILE, &none);
    const LanguageFile file("/proc/self/status");
    const char* problem = file.OpenProblem();
    _exit(!file.is_open() && problem && std::string(problem) == std::strerror(EMFILE) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(LanguageFile("/nonexistent/VOXSTR.LNG").OpenProblem(), nullptr) << "absence needs no second line";
}

// Only a regular file of a bounded size opens, at once: a FIFO or a directory named as
// the language file is told for what it is, never waited on or read as garbage.
TEST_F(LoaderTest, NoRegularFileOrAnOverlargeOneIsRefusedAtOnce) {
  const std::string fifo = WriteFile({}, "FIFO.LNG") + ".fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<uint8_t> large = CompileLanguage("module 0\n0 \"only\"\n");
  large.resize(kMaxLanguageFileBytes + 1);
  const std::string large_path = WriteFile(large, "LARGE.LNG");
  const std::string directory = std::filesystem::path(large_path).parent_path().string();
  const struct {
    std::string path, problem;
  } cases[] = {
      {fifo, fifo + ": a FIFO, not a regular file"},
      {directory, directory + ": a directory, not a regular file"},
      {large_path, large_path + ": larger than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    StringObject vantor;
    CaptureStderr();
    EXPECT_EQ(vantor->Init(0, c.path.c_str()), 0);
    EXPECT_EQ(GetCapturedStderr(), "File " + c.path + " not found\n(" + c.problem + ")\n");
  }
  unlink(fifo.c_str());
}

TEST_F(LoaderTest, ModulePoolOf64KiBIsRefused) {
  // A one-module file whose pool claims 70000 bytes: module 0 is the last module, so
  // its size comes from PoolBytes.
  std::vector<uint8_t> file = CompileLanguage("module 0\n0 \"only\"\n");
  Patch<uint32_t>(file, 14, 70000);
  StringObject vantor;
  CaptureStderr();
  EXPECT_EQ(vantor->Init(0, WriteFile(file).c_str()), 0);
  EXPECT_EQ(GetCapturedStderr(), "ModuleChars problem\n");
}

TEST_F(LoaderTest, RefusedAllocationAtEachStep) {
  const std::string path = WriteLanguage(kSmallSource);
  // The object itself is the first allocation, then the module table, offsets, pool.
  const char* messages[] = {"StringCounts problem\n", "ModuleStrings problem\n", "ModuleChars problem\n"};
  for (uint32_t at = 2; at <= 4; ++at) {
    MachineProfile profile;
    profile.faults.push_back(FaultSpec{"dos.48", at, 0, 8});
    MakeMachine(profile);
    StringObject vantor;
    CaptureStderr();
    EXPECT_EQ(vantor->Init(1, path.c_str()), 0);
    EXPECT_EQ(GetCapturedStderr(), messages[at - 2]);
  }
}

class LoadModuleTest : public StringsTest {
 protected:
  void SetUp() override {
    StringsTest::SetUp();
    path_ = WriteLanguage(kSmallSource);
    vantor_ = std::make_unique<StringObject>();
    tests_ = std::make_unique<StringObject>();
    ASSERT_EQ((*vantor_)->Init(1, path_.c_str()), 1);
  }
  void TearDown() override {
    tests_.reset();
    vantor_.reset();
    StringsTest::TearDown();
  }
  ILS& tests() { return tests_->get(); }
  int16_t Load(int16_t n) { return tests().LoadModule(vantor_->far(), n); }

  std::string path_;
  std::unique_ptr<StringObject> vantor_, tests_;
};

TEST_F(LoadModuleTest, MiddleModule) {
  ASSERT_EQ(Load(2), 1);
  EXPECT_EQ(tests().ModuleNr, 2);
  EXPECT_EQ(tests().NumStrings, 2);
  EXPECT_EQ(tests().FirstOffset, 13u);
  EXPECT_EQ(tests().PoolSize, 15u);  // "two:0", "two:1 %d"
  EXPECT_EQ(tests().ModuleStarts, (*vantor_)->ModuleStarts);
  EXPECT_EQ(tests().BasePool, (*vantor_)->Pool);
  EXPECT_STREQ(Text(tests().GetString(StringId(2, 1))), "two:1 %d");
}

TEST_F(LoadModuleTest, LastModuleCountsFromTotalsOfTheFile) {
  ASSERT_EQ(Load(3), 1);
  EXPECT_EQ(tests().NumStrings, 3);  // TotalStrings 8 less its first string, 5
  EXPECT_EQ(tests().PoolSize, (*vantor_)->Header.PoolBytes - tests().FirstOffset);
  EXPECT_STREQ(Text(tests().GetString(StringId(3, 2))), "last:2");
}

TEST_F(LoadModuleTest, EmptyModuleHoldsNoStrings) {
  ASSERT_EQ(Load(1), 1);
  EXPECT_EQ(tests().NumStrings, 0);
  EXPECT_STREQ(Text(tests().GetString(StringId(1, 0))), "zero");
}

TEST_F(LoadModuleTest, ModuleAlreadyHeldDoesNotTouchTheFileButRefreshesShares) {
  ASSERT_EQ(Load(2), 1);
  ASSERT_EQ(unlink(path_.c_str()), 0);
  (*vantor_)->Header.Unused0[0] = 0x5A;
  tests().ModuleStarts = {};
  CaptureStderr();
  EXPECT_EQ(Load(2), 1);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(tests().Header.Unused0[0], 0x5A);
  EXPECT_EQ(tests().ModuleStarts, (*vantor_)->ModuleStarts);
  EXPECT_STREQ(Text(tests().GetString(StringId(2, 0))), "two:0");
}

TEST_F(LoadModuleTest, MissingFileLeavesNoModule) {
  ASSERT_EQ(Load(2), 1);
  ASSERT_EQ(unlink(path_.c_str()), 0);
  CaptureStderr();
  EXPECT_EQ(Load(3), 0);
  EXPECT_EQ(GetCapturedStderr(), "File " + path_ + " not found for module strings\n");
  EXPECT_EQ(tests().ModuleNr, -1);
  EXPECT_STREQ(Text(tests().GetString(StringId(3, 0))), "zero");
}

TEST_F(LoadModuleTest, ModulesOutsideTheFileAreRefused) {
  EXPECT_EQ(Load(4), 0);
  EXPECT_EQ(Load(-1), 0);
  EXPECT_EQ(tests().ModuleNr, -1);
}

TEST_F(LoadModuleTest, StringOutsideItsPoolIsRefused) {
  std::vector<uint8_t> file = CompileLanguage(kSmallSource);
  Patch<uint32_t>(file, kOffsetTable + 4 * 4, 200);  // string 2:1
  WriteFile(file);
  EXPECT_EQ(Load(2), 0);
  EXPECT_EQ(tests().ModuleNr, -1);
  EXPECT_EQ(tests().NumStrings, 0);
}

TEST_F(LoadModuleTest, OffsetTableBeyond64KiBIsRefused) {
  // Module 3 claimed to start at string 16384: its offset entry lies past 65536.
  Machine::Current().memory().Write<uint16_t>(Machine::Current().memory().Linear((*vantor_)->ModuleStarts) + 6, 0x4000);
  (*vantor_)->Header.TotalStrings = 0x4001;
  EXPECT_EQ(Load(3), 0);
}

TEST_F(LoadModuleTest, LoadingIntoTheBaseObjectKeepsModuleZero) {
  EXPECT_EQ((*vantor_)->LoadModule(vantor_->far(), 2), 0);
  EXPECT_STREQ(Text((*vantor_)->GetString(StringId(0, 1))), "one");
}

TEST_F(StringsTest, ObjectsGiveBackEverythingTheyTook) {
  const std::string path = WriteLanguage(kSmallSource);
  const uint16_t before = LargestFree();
  {
    StringObject vantor, tests;
    ASSERT_EQ(vantor->Init(1, path.c_str()), 1);
    ASSERT_EQ(tests->LoadModule(vantor.far(), 3), 1);
    ASSERT_EQ(tests->LoadModule(vantor.far(), 2), 1);
    ASSERT_EQ(tests->LoadModule(vantor.far(), 1), 1);
  }
  EXPECT_EQ(LargestFree(), before);
}

}  // namespace
}  // namespace vt
