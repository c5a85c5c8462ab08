// The rundown program's exit status for command lines it cannot use.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(RundownCommandLineTest, ABadCommandLineEndsWithTheStartFailureStatus) {
  const struct {
    const char* args;
    int status;
  } cases[] = {
      {"--help", 0},
      {"--bogus", 3},
      {"--minute-seconds 0", 3},
      {"--minute-seconds abc", 3},
  };
  for (const auto& c : cases) {
    // The shell splits the arguments. Input comes from /dev/null and all output is dropped, since
    // only the exit status is compared.
    const std::string command = std::string(VT_RUNDOWN_PROGRAM) + " " + c.args + " </dev/null >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // WEXITSTATUS has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status)) << c.args;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.args;
  }
}

// A power-supply attribute that would block the battery reader ends the start with
// its name, before the measurement.
TEST(RundownCommandLineTest, APowerSupplyThatWouldBlockTheReaderEndsTheStart) {
  char pattern[] = "/tmp/rundown-power-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  std::filesystem::create_directories(dir + "/BAT0");
  // Nobody opens the FIFO for writing, so a plain open for reading would wait for ever.
  mkfifo((dir + "/BAT0/type").c_str(), 0600);
  const std::string out = dir + "/err.txt";
  // Runs inside the scratch directory, where any files it makes are removed afterwards. If the
  // program hangs, timeout ends it after 20 seconds with a status other than 3, and only stderr is
  // kept for the check below.
  const std::string command = "cd " + dir + " && timeout 20 " + VT_RUNDOWN_PROGRAM + " --power-supply " + dir +
                              " </dev/null >/dev/null 2>" + out;
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "rundown: " + dir + "/BAT0/type: a FIFO, not an attribute file");
  std::filesystem::remove_all(dir);
}

// A language file that is a FIFO, named or found here, is never waited on: named, it
// is refused; found as VOXSTR.LNG here, the installed one is taken.
TEST(RundownCommandLineTest, ALanguageFileThatIsAFifoIsNotWaitedOn) {
  char pattern[] = "/tmp/rundown-fifo-lang-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  mkfifo((dir + "/VOXSTR.LNG").c_str(), 0600);
  std::filesystem::create_directories(dir + "/RUNDOWN.001");  // the first write ends the run
  const std::string start = "cd " + dir + " && timeout 20 " + VT_RUNDOWN_PROGRAM + " --power-supply " + dir + "/none ";
  const int named = std::system((start + "--lang VOXSTR.LNG </dev/null >/dev/null 2>err.txt").c_str());
  ASSERT_TRUE(WIFEXITED(named));
  EXPECT_EQ(WEXITSTATUS(named), 1);
  std::ifstream in(dir + "/err.txt");
  const std::string err((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(err.find("(VOXSTR.LNG: a FIFO, not a regular file)"), std::string::npos) << err;
  const int found = std::system((start + "</dev/null >/dev/null 2>&1").c_str());
  ASSERT_TRUE(WIFEXITED(found));
  EXPECT_EQ(WEXITSTATUS(found), 4) << "the installed language file, then the write that fails";
  std::filesystem::remove_all(dir);
}

// A result file that cannot be written ends the measurement with its own status, not
// the one of a user who ended it; the title shows without the "$" that ends its text.
TEST(RundownCommandLineTest, AResultFileThatCannotBeWrittenHasItsOwnStatus) {
  char pattern[] = "/tmp/rundown-unwritable-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  std::filesystem::create_directories(dir + "/RUNDOWN.001");
  const std::string command = "cd " + dir + " && timeout 20 " + VT_RUNDOWN_PROGRAM + " --power-supply " + dir +
                              "/none </dev/null >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
  std::ifstream in(dir + "/out.txt");
  const std::string out((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(out.find("Battery rundown test - running on power"), std::string::npos) << out;
  EXPECT_EQ(out.find("running on power $"), std::string::npos) << out;
  std::filesystem::remove_all(dir);
}

}  // namespace
