#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/dos/drive_map.h"
#include "platform/machine.h"
#include "platform/ownership/directory_lock.h"
#include "platform/ownership/scratch_root.h"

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

// Ownership is the owner's lock, not a pid: a pid means nothing to a run in another
// PID namespace, so a live directory whose pid looks dead must stay.
TEST(MachineTest, AScratchDirectoryLivesWhileItsOwnerHoldsTheLock) {
  const fs::path tmp = fs::temp_directory_path() / ("vt-scratch-test-" + std::to_string(getpid()));
  fs::create_directories(tmp);
  setenv("TMPDIR", tmp.c_str(), 1);
  std::string path;
  {
    ScratchRoot live;
    path = live.path();
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    std::ofstream(fs::path(path) / ".owner") << dead << "\n";
    ScratchRoot::SweepOrphans(tmp.string());
    EXPECT_TRUE(fs::is_directory(path));
  }
  EXPECT_FALSE(fs::exists(path));
  unsetenv("TMPDIR");
  fs::remove_all(tmp);
}

TEST(MachineTest, ADriveDirectoryInUseByAnotherRunIsRefused) {
  const fs::path dir = fs::temp_directory_path() / ("vt-drive-lock-test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  MachineProfile profile;
  profile.drives = {{'C', dir.string()}, {'D', dir.string()}};
  {
    std::string error;
    auto other_run = DirectoryLock::Take(dir.string(), &error);
    ASSERT_TRUE(other_run) << error;
    try {
      Machine::Create(profile);
      ADD_FAILURE() << "a second machine on " << dir << " was made";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "drive C: drive directory " + dir.string() + " is in use by another run");
    }
  }
  // Free again, and two drives of one machine may share it.
  EXPECT_NO_THROW(Machine::Create(profile));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vt
