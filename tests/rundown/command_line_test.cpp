// The rundown program's exit status for command lines it cannot use.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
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
    const std::string command = std::string(VT_RUNDOWN_PROGRAM) + " " + c.args + " </dev/null >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.args;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.args;
  }
}

}  // namespace
