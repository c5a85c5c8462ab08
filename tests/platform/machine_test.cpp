#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <filesystem>
#include <fstream>

#include "platform/devices/keyboard.h"
#include "platform/dos/drive_map.h"
#include "platform/machine.h"
#include "platform/ownership/directory_lock.h"
#include "platform/ownership/scratch_root.h"
#include "platform/runtime/delay.h"
#include "platform/time/machine_wait.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

// A modelled seek of a second, a delay of five, the BIOS waiting for a key: each ends
// soon after a cancel of the running test (the shell's first Ctrl-C), and every wait
// after it too until the next test resumes them.
TEST(MachineTest, EveryWaitOfTheMachineEndsAtACancel) {
  MachineProfile p;
  p.disks[0].track_to_track_us = p.disks[0].average_us = p.disks[0].full_stroke_us = 1000000;
  auto m = Machine::Create(p);
  uint8_t cylinder = 0;
  auto seek = [&m, &cylinder] {
    Regs r;
    r.ax = 0x0C01;
    r.set_dl(0x80);
    r.set_ch(cylinder ^= 1);  // 1, 0, 1, ...: every seek travels
    r.set_cl(1);
    m->Int(0x13, r);
    return r.carry() ? -1 : 0;
  };
  auto key = [&m] {
    Regs r;
    r.ax = 0x0000;
    m->Int(0x16, r);
    return int(r.ax);
  };
  const struct {
    const char* what;
    std::function<int()> wait;
    int answer;
  } waits[] = {{"a seek", seek, 0},
               {"a delay", [] { return rt::Delay(5000), 0; }, 0},
               {"a key", key, Keyboard::kEsc}};
  using std::chrono::milliseconds;
  for (const auto& w : waits) {
    SCOPED_TRACE(w.what);
    const auto started = std::chrono::steady_clock::now();
    std::thread cancel([] {
      std::this_thread::sleep_for(milliseconds(100));
      machine_wait::Cancel();
    });
    EXPECT_EQ(w.wait(), w.answer);
    cancel.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(700));
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(w.wait(), w.answer);  // the cancel stands
    EXPECT_LT(std::chrono::steady_clock::now() - again, milliseconds(100));
    machine_wait::Resume();
  }
  const auto resumed = std::chrono::steady_clock::now();
  seek();
  EXPECT_GE(std::chrono::steady_clock::now() - resumed, milliseconds(1000));
}

// A profile's faults are for the program under test: the host program's own calls (the
// shell loading the language file for a module) neither fail nor count.
TEST(MachineTest, InjectedFaultsCountOnlyTheCallsOfTheProgramUnderTest) {
  MachineProfile p;
  p.virtual_clock = true;
  p.faults = {{"dos.48", 2, 0, 8}};
  auto m = Machine::Create(p);
  constexpr uint16_t kHost = 0x2000, kModule = 0x3000;  // the callers' code segments
  m->faults().ExemptProgram(kHost);
  auto allocate = [&m](uint16_t caller) {
    CodeTable::SegmentScope code(m->code(), caller);
    Regs r;
    r.ax = 0x4800;
    r.bx = 1;
    m->Int(0x21, r);
    return !r.carry();
  };
  EXPECT_TRUE(allocate(kHost));
  EXPECT_TRUE(allocate(kHost));
  EXPECT_TRUE(allocate(kModule));   // the module's first
  EXPECT_TRUE(allocate(kHost));
  EXPECT_FALSE(allocate(kModule));  // its second: the fault
  EXPECT_TRUE(allocate(kModule));
}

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
