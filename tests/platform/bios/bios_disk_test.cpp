// BIOS hard disks: drive parameters, seeks on the model's time or a backing, faults,
// and their profile entries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/bios/bios_disk.h"
#include "platform/devices/hard_disk.h"
#include "platform/devices/seek_time_model.h"
#include "platform/machine.h"
#include "platform/runtime/result_note.h"
#include "tests/support/image_file.h"

namespace vt::seeker {
namespace {

class BiosDiskTest : public testing::Test {
 protected:
  void Start(std::vector<DiskSpec> disks, std::vector<FaultSpec> faults = {}) {
    MachineProfile p;
    p.virtual_clock = true;
    p.disks = std::move(disks);
    p.faults = std::move(faults);
    machine_ = Machine::Create(p);
  }
  Regs Int13(uint16_t ax, uint8_t drive, uint16_t cylinder = 0, uint8_t head = 0) {
    Regs r;
    r.ax = ax;
    r.set_dl(drive);
    r.set_dh(head);
    r.set_ch(uint8_t(cylinder));
    r.set_cl(uint8_t(1 | (cylinder >> 2 & 0xC0)));
    machine_->Int(0x13, r);
    return r;
  }
  uint64_t Counts() { return machine_->clock().PitCounts(); }

  std::unique_ptr<Machine> machine_;
};

TEST_F(BiosDiskTest, DriveParametersGiveTheHighestCylinderHeadAndTheNumberOfDisks) {
  DiskSpec small;
  small.cylinders = 300;
  small.heads = 4;
  small.sectors = 17;
  Start({DiskSpec{}, small}, {{"bios.13.08", 3, 0, 0}});
  struct Case {
    uint8_t drive;
    uint8_t ch, cl, dh;
  } cases[] = {{0x80, 0xFF, 0xFF, 15},  // 1023: bits 8-9 in CL's top bits, 63 sectors
               {0x81, 0x2B, 0x51, 3}};  // 299 = 12Bh, 17 sectors
  for (const auto& c : cases) {
    const Regs r = Int13(0x0800, c.drive);
    ASSERT_FALSE(r.carry());
    EXPECT_EQ(r.ah(), 0);
    EXPECT_EQ(r.ch(), c.ch);
    EXPECT_EQ(r.cl(), c.cl);
    EXPECT_EQ(r.dh(), c.dh);
    EXPECT_EQ(r.dl(), 2);
  }
  const Regs failed = Int13(0x0800, 0x80);  // the third call: the profile's fault
  EXPECT_TRUE(failed.carry());
  EXPECT_EQ(failed.ax, 0x0700);
  const Regs missing = Int13(0x0800, 0x82);
  EXPECT_TRUE(missing.carry());
  EXPECT_EQ(missing.ah(), 0x01);
}

TEST_F(BiosDiskTest, AMachineWithoutHardDisksAnswersNone) {
  Start({});
  EXPECT_TRUE(Int13(0x0800, 0x80).carry());
  EXPECT_TRUE(Int13(0x0C01, 0x80).carry());
}

TEST(SeekTimeModelTest, RisesFromTrackToTrackThroughTheAverageToTheFullStroke) {
  const SeekTimeModel model(1024, 3000, 12000, 25000);
  EXPECT_EQ(model.Nanoseconds(0), 0u);
  EXPECT_EQ(model.Nanoseconds(1), 3000000u);
  EXPECT_EQ(model.Nanoseconds(341), 12000000u);  // a third of the 1023-cylinder stroke
  EXPECT_EQ(model.Nanoseconds(1023), 25000000u);
  for (uint16_t d = 1; d < 1023; ++d) ASSERT_LE(model.Nanoseconds(d), model.Nanoseconds(uint16_t(d + 1))) << d;
  // A disk of two cylinders only ever seeks track to track.
  EXPECT_EQ(SeekTimeModel(2, 3000, 12000, 25000).Nanoseconds(1), 3000000u);
}

TEST_F(BiosDiskTest, AModelledSeekMovesTheVirtualClockByExactlyItsTime) {
  DiskSpec d;
  d.track_to_track_us = 11000;
  Start({d});
  EXPECT_FALSE(Int13(0x0C01, 0x80, 0).carry());
  EXPECT_EQ(Counts(), 0u);  // already on cylinder 0
  for (int i = 0; i < 999; ++i) ASSERT_FALSE(Int13(0x0C01, 0x80, uint16_t((i + 1) & 1)).carry());
  // 999 x 11 ms = 10.989 s of 1193182 Hz, the fractions carried from seek to seek.
  EXPECT_EQ(Counts(), 13111876u);
  EXPECT_EQ(bios_disk::Disk(0x80)->cylinder(), 1);
}

TEST_F(BiosDiskTest, SeeksOutsideTheDiskAndInjectedFaultsFailWithTheirStatus) {
  Start({DiskSpec{}}, {{"disk.seek", 2, 0, 0x80}, {"disk.seek", 3, 0, 0}});
  const Regs beyond = Int13(0x0C01, 0x80, 0, 16);  // head 16 of 16
  EXPECT_TRUE(beyond.carry());
  EXPECT_EQ(beyond.ax, 0x4000);
  const Regs second = Int13(0x0C01, 0x80, 5);
  EXPECT_TRUE(second.carry());
  EXPECT_EQ(second.ax, 0x8000);
  EXPECT_EQ(Int13(0x0C01, 0x80, 5).ax, 0x4000);  // code 0: seek failed
  const Regs ok = Int13(0x0C01, 0x80, 1023);
  EXPECT_FALSE(ok.carry());
  EXPECT_EQ(ok.ah(), 0);
  EXPECT_EQ(Int13(0x0C01, 0x82).ah(), 0x01);
}

TEST_F(BiosDiskTest, ABackedDiskReadsItsCylindersAndHasNoMoreThanTheBackingHolds) {
  const ImageFile image(3 * 2 * 4);  // three cylinders of two heads and four sectors
  DiskSpec d;
  d.heads = 2;
  d.sectors = 4;
  d.backing = image.path();
  Start({d});
  const Regs params = Int13(0x0800, 0x80);
  EXPECT_EQ(params.ch(), 2);
  EXPECT_EQ(params.cl(), 4);
  EXPECT_FALSE(Int13(0x0C01, 0x80, 2).carry());
  EXPECT_EQ(Int13(0x0C01, 0x80, 3).ax, 0x4000);
  EXPECT_EQ(Counts(), 0u);  // the device's time is real time, not the model's
}

TEST(BiosDiskProfileTest, ABackingThatCannotBeReadStopsTheMachineBeforeItStarts) {
  const ImageFile image(4);
  for (const std::string& backing : {image.path(), std::string("/nonexistent/disk.img")}) {
    MachineProfile p;
    p.virtual_clock = true;
    p.disks[0].backing = backing;
    EXPECT_THROW(Machine::Create(p), std::runtime_error) << backing;
    EXPECT_FALSE(Machine::Exists());
  }
}

// A FIFO with no writer: whoever opens it for reading and blocks is let go after a
// while (by a writer that comes and goes), so a reader that blocks shows as slow, not
// as a test that never ends.
class Fifo {
 public:
  explicit Fifo(const std::string& path) : path_(path) {
    mkfifo(path_.c_str(), 0600);
    rescue_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      if (done_.wait_for(lock, std::chrono::seconds(3), [this] { return over_; })) return;
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
  }
  ~Fifo() {
    {
      std::lock_guard lock(mutex_);
      over_ = true;
    }
    done_.notify_all();
    rescue_.join();
    ::unlink(path_.c_str());
  }

 private:
  std::string path_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool over_ = false;
  std::thread rescue_;
};

TEST(BiosDiskProfileTest, ABackingOrVolumeThatIsNoImageOrBlockDeviceIsRefusedAtStartWithWhatItIs) {
  const ImageFile image(4);  // in a directory of its own
  const std::string dir = std::filesystem::path(image.path()).parent_path().string();
  const std::string fifo_path = dir + "/fifo";
  const Fifo fifo(fifo_path);
  const struct {
    std::string path;
    const char* what;
  } files[] = {{fifo_path, "a FIFO"}, {dir, "a directory"}, {"/dev/zero", "a character device"}};
  for (bool as_volume : {false, true}) {
    for (const auto& f : files) {
      SCOPED_TRACE(f.path + (as_volume ? " as a volume" : " as a backing"));
      MachineProfile p;
      p.virtual_clock = true;
      if (as_volume)
        p.drives = {{'C', "", f.path}};
      else
        p.disks[0].backing = f.path;
      const auto started = std::chrono::steady_clock::now();
      try {
        Machine::Create(p);
        ADD_FAILURE() << "the machine started";
      } catch (const std::runtime_error& e) {
        const std::string expected = std::string(as_volume ? "drive C: volume " : "hard disk 1: ") + f.path + ": " +
                                     f.what + "; it must be an image file or a block device";
        EXPECT_EQ(e.what(), expected);
      }
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
      EXPECT_FALSE(Machine::Exists());
    }
  }
}

TEST_F(BiosDiskTest, ABackingTheHostCannotReadIsAControllerFailureWithTheHostsReason) {
  const ImageFile image(3 * 2 * 4);
  DiskSpec d;
  d.heads = 2;
  d.sectors = 4;
  d.backing = image.path();
  Start({d});
  ASSERT_FALSE(Int13(0x0C01, 0x80, 2).carry());
  rt::TakeHostError();
  // Cut short under the running machine: the seek is no recoverable seek error (40h),
  // which a program repeats for as long as it fails.
  ASSERT_EQ(::truncate(image.path().c_str(), 512), 0);
  const Regs failed = Int13(0x0C01, 0x80, 2);
  EXPECT_TRUE(failed.carry());
  EXPECT_EQ(failed.ax, 0x2000);
  EXPECT_EQ(rt::TakeHostError(), image.path() + ": read at byte 8192: the file ends there (cut short since it was opened?)");
}

// The real clock: a pass's seeks keep to deadlines from its first seek, so time lost
// between them (a preemption, a late wake-up) is made up by the next waits; only after
// a pause does a seek take its whole time again.
TEST_F(BiosDiskTest, ModelledSeeksOnTheRealClockKeepToTheirDeadlines) {
  MachineProfile p;
  p.disks[0].track_to_track_us = 10000;
  p.disks[0].average_us = 10000;
  p.disks[0].full_stroke_us = 10000;
  machine_ = Machine::Create(p);
  using std::chrono::milliseconds;
  const auto started = std::chrono::steady_clock::now();
  for (int i = 1; i <= 20; ++i) {
    ASSERT_FALSE(Int13(0x0C01, 0x80, uint16_t(i & 1)).carry());
    std::this_thread::sleep_for(milliseconds(7));  // lost between two seeks
  }
  // 20 x 10 ms; keeping to the time after each late start would make it 20 x 17 ms.
  EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(280));
  std::this_thread::sleep_for(milliseconds(60));
  const auto after_pause = std::chrono::steady_clock::now();
  ASSERT_FALSE(Int13(0x0C01, 0x80, 1).carry());
  EXPECT_GE(std::chrono::steady_clock::now() - after_pause, milliseconds(10));
}

TEST(BiosDiskProfileTest, DisksAndVolumesReadBackAndBadValuesAreNamed) {
  MachineProfile p;
  DiskSpec d;
  d.cylinders = 615;
  d.heads = 4;
  d.sectors = 17;
  d.track_to_track_us = 8000;
  d.average_us = 28000;
  d.full_stroke_us = 60000;
  d.backing = "/dev/null";
  p.disks = {DiskSpec{}, d};
  p.drives = {{'C', "", "/tmp/c.img"}};
  std::string error;
  auto back = ParseMachineProfile(p.ToToml(), &error);
  ASSERT_TRUE(back) << error;
  ASSERT_EQ(back->disks.size(), 2u);
  EXPECT_EQ(back->disks[1].cylinders, 615);
  EXPECT_EQ(back->disks[1].heads, 4);
  EXPECT_EQ(back->disks[1].sectors, 17);
  EXPECT_EQ(back->disks[1].average_us, 28000u);
  EXPECT_EQ(back->disks[1].full_stroke_us, 60000u);
  EXPECT_EQ(back->disks[1].backing, "/dev/null");
  EXPECT_EQ(back->drives[0].volume, "/tmp/c.img");
  auto none = ParseMachineProfile("disk = []\n", &error);
  ASSERT_TRUE(none) << error;
  EXPECT_TRUE(none->disks.empty());

  const std::pair<const char*, const char*> cases[] = {
      {"[[disk]]\ncylinders = 1025", "cylinders"},
      {"[[disk]]\nheads = 0", "heads"},
      {"[[disk]]\nsectors = 64", "sectors"},
      {"[[disk]]\naverage_us = 2000", "seek times"},
      {"[[disk]]\nfull_stroke_us = 2000000\naverage_us = 20000", "full_stroke_us"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_FALSE(ParseMachineProfile(text, &error)) << text;
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace vt::seeker
