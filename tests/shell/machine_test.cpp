#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/dos/drive_map.h"
#include "platform/machine.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

TEST(MachineTest, ScratchDrivesLiveAsLongAsTheirMachineAndOrphansAreSwept) {
  const fs::path tmp = fs::temp_directory_path() / ("vt-machine-test-" + std::to_string(getpid()));
  fs::create_directories(tmp);
  setenv("TMPDIR", tmp.c_str(), 1);
  // A scratch directory whose owner has died.
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  fs::create_directories(tmp / "vantor-orphan" / "C");
  std::ofstream(tmp / "vantor-orphan" / ".owner") << dead << "\n";
  fs::create_directories(tmp / "vantor-unowned");

  std::string drive_c;
  {
    auto m = Machine::Create(MachineProfile{});
    drive_c = *m->drives().Directory('C');
    EXPECT_TRUE(fs::is_directory(drive_c));
    EXPECT_FALSE(fs::exists(tmp / "vantor-orphan"));
    EXPECT_TRUE(fs::exists(tmp / "vantor-unowned"));
  }
  EXPECT_FALSE(fs::exists(fs::path(drive_c).parent_path()));
  unsetenv("TMPDIR");
  fs::remove_all(tmp);
}

}  // namespace
}  // namespace vt
