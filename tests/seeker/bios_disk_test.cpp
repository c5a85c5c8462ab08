// BIOS hard disks: drive parameters, seeks on the model's time or a backing, faults,
// and their profile entries.
#include <gtest/gtest.h>

#include <memory>

#include "platform/bios/bios_disk.h"
#include "platform/devices/hard_disk.h"
#include "platform/devices/seek_time_model.h"
#include "platform/machine.h"
#include "tests/seeker/image_file.h"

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
