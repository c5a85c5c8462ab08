// The hard disk's mechanics on the period clock: rotation, interleave, controller time,
// the track buffer and seeks, in time computed by hand; what INT 13h and INT 25h charge.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/bios/bios_disk.h"
#include "platform/devices/hard_disk.h"
#include "platform/machine.h"
#include "platform/time/period_services.h"
#include "tests/support/image_file.h"

namespace vt {
namespace {

using period_services::ModelClass;
using period_services::Service;

// 3000 rpm and 10 sectors: a revolution of 20 ms, a sector slot of 2 ms, so every time
// below is a whole number of microseconds.
DiskSpec TenSectorDisk(uint8_t interleave, uint32_t controller_us, bool track_buffer) {
  DiskSpec d;
  d.cylinders = 100;
  d.heads = 2;
  d.sectors = 10;
  d.rpm = 3000;
  d.track_to_track_us = 1000;
  d.average_us = 5000;
  d.full_stroke_us = 9000;
  d.interleave = interleave;
  d.controller_us = controller_us;
  d.track_buffer = track_buffer;
  return d;
}

struct Step {
  uint32_t lba, count;
  bool writing;
  uint64_t gap_ns;  // after the previous transfer ended
};

struct Case {
  const char* what;
  DiskSpec disk;
  std::vector<Step> steps;
  uint64_t last_ns;  // the last step's time
};

TEST(PeriodDiskTest, TransfersTakeTheirRotationInterleaveAndControllerTime) {
  constexpr uint64_t ms = 1000000;
  const Case cases[] = {
      // The angle is not known: half a revolution (10), the sector (2), the controller (2.5).
      {"first sector", TenSectorDisk(3, 2500, false), {{0, 1, false, 0}}, 14500000},
      // Logical 1 lies 3 slots on from logical 0: it comes under the head 1.5 ms after the
      // controller is done; a sector every 3 slots.
      {"next sector at 3:1", TenSectorDisk(3, 2500, false), {{0, 1, false, 0}, {1, 1, false, 0}}, 6 * ms},
      {"a track run at 3:1", TenSectorDisk(3, 2500, false), {{0, 4, false, 0}}, 14500000 + 3 * 6 * ms},
      // At 2:1 the controller is not done before logical 1 arrives: a revolution later.
      {"next sector at 2:1 missed", TenSectorDisk(2, 2500, false), {{0, 1, false, 0}, {1, 1, false, 0}},
       (20 * ms - 500000) + 4500000},
      // The caller came back too late for the slot: it waits for the next time round.
      {"a late caller at 3:1", TenSectorDisk(3, 2500, false), {{0, 1, false, 0}, {1, 1, false, 2 * ms}},
       (20 * ms - 500000) + 4500000},
      // A pause of more than a revolution: the average half turn again.
      {"after a pause", TenSectorDisk(3, 2500, false), {{0, 1, false, 0}, {5, 1, false, 21 * ms}}, 14500000},
      // Cylinder 1 (LBA 20): the track-to-track seek, then the average half turn.
      {"a seek", TenSectorDisk(3, 2500, false), {{0, 1, false, 0}, {20, 1, false, 0}}, 1 * ms + 14500000},
      // The track buffer read logical 5 to 9 while the first sector came round: 6 is
      // handed over in the bus time; logical 1 has not passed yet and is read from the platter.
      {"buffered sector", TenSectorDisk(1, 0, true), {{0, 1, false, 0}, {6, 1, false, 0}}, HardDisk::kBufferedSectorNs},
      {"unbuffered sector", TenSectorDisk(1, 0, true), {{0, 1, false, 0}, {1, 1, false, 0}}, 2 * ms},
      // A write goes to the platter whatever the buffer holds: logical 6 is 5 slots on.
      {"write past the buffer", TenSectorDisk(1, 0, true), {{0, 1, false, 0}, {6, 1, true, 0}}, 10 * ms + 2 * ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto disk = HardDisk::Make(c.disk, &error);
    ASSERT_TRUE(disk) << error;
    EXPECT_EQ(disk->RevolutionNanoseconds(), 20 * ms);
    uint64_t now = 1000 * ms, took = 0;
    for (const Step& s : c.steps) {
      now += took + s.gap_ns;
      took = disk->TransferNanoseconds(now, s.lba, s.count, s.writing);
    }
    EXPECT_EQ(took, c.last_ns);
  }
}

TEST(PeriodDiskTest, ParkedHeadsMakeTheNextTransferIndependentOfTheOnesBefore) {
  std::string error;
  auto disk = HardDisk::Make(TenSectorDisk(3, 2500, false), &error);
  ASSERT_TRUE(disk) << error;
  const uint32_t histories[][2] = {{0, 1}, {1990, 1}, {45, 3}};
  std::vector<uint64_t> after;
  uint64_t now = 0;
  for (const auto& h : histories) {
    now += 1000000000;
    disk->TransferNanoseconds(now, h[0], h[1], false);
    disk->Park();
    // Cylinder 3 from cylinder 0: the same seek and the average half turn.
    after.push_back(disk->TransferNanoseconds(now + 5000000, 65, 2, false));
  }
  EXPECT_EQ(after[1], after[0]);
  EXPECT_EQ(after[2], after[0]);
}

TEST(PeriodDiskTest, TheDriveClassGivesTheMechanicsAProfileLeavesUnset) {
  DiskSpec st412;
  st412.sectors = 17;
  struct Class {
    ProcessorModel::Kind processor;
    uint8_t interleave;
    uint32_t controller_us;
    bool track_buffer;
  } classes[] = {{ProcessorModel::k8088, 3, 1200, false},
                 {ProcessorModel::kV30, 3, 1200, false},
                 {ProcessorModel::k80286, 2, 600, false},
                 {ProcessorModel::k80386, 1, 0, true},
                 {ProcessorModel::k80486, 1, 0, true}};
  for (const Class& c : classes) {
    const DiskSpec d = HardDisk::WithClassDefaults(st412, c.processor);
    EXPECT_EQ(*d.interleave, c.interleave);
    EXPECT_EQ(*d.controller_us, c.controller_us);
    EXPECT_EQ(*d.track_buffer, c.track_buffer);
  }
  DiskSpec own = st412;
  own.interleave = 5;
  own.controller_us = 0;
  const DiskSpec kept = HardDisk::WithClassDefaults(own, ProcessorModel::k8088);
  EXPECT_EQ(*kept.interleave, 5);
  EXPECT_EQ(*kept.controller_us, 0u);

  std::string error;
  const auto profile = ParseMachineProfile(
      "[[disk]]\ncylinders = 306\nheads = 4\nsectors = 17\nrpm = 3000\ninterleave = 4\ncontroller_us = 900\n"
      "track_buffer = true\ntrack_to_track_us = 20000\naverage_us = 85000\nfull_stroke_us = 205000\n",
      &error);
  ASSERT_TRUE(profile) << error;
  const auto again = ParseMachineProfile(profile->ToToml(), &error);
  ASSERT_TRUE(again) << error;
  EXPECT_EQ(again->disks[0].rpm, 3000);
  EXPECT_EQ(again->disks[0].interleave, 4);
  EXPECT_EQ(again->disks[0].controller_us, 900u);
  EXPECT_EQ(again->disks[0].track_buffer, true);
  EXPECT_FALSE(ParseMachineProfile("[[disk]]\nsectors = 17\ninterleave = 17\n", &error));
  EXPECT_NE(error.find("interleave must be below sectors"), std::string::npos) << error;
}

class PeriodBiosDiskTest : public testing::Test {
 protected:
  void Start(const char* processor, bool period, std::string backing = "") {
    MachineProfile p;
    p.processor = processor;
    p.virtual_clock = true;
    p.period_clock = period;
    p.cpu_hz = 4000000;  // 4 MHz: 4 clocks a microsecond
    p.disks = {TenSectorDisk(3, 2500, false)};
    p.disks[0].interleave.reset();
    p.disks[0].controller_us.reset();
    p.disks[0].backing = std::move(backing);
    m_.reset();
    m_ = Machine::Create(p);
    m_->AdvanceToTickBoundary();
  }
  uint64_t Nanoseconds() { return m_->clock().PitCounts() * 1000000000ull / MachineClock::kPitHz; }

  std::unique_ptr<Machine> m_;
};

TEST_F(PeriodBiosDiskTest, ASeekCostsTheCallAndTheHeadsTravelOnlyOnThePeriodClock) {
  // A disk on an image as well: the period clock times the model, not the host's read.
  const seeker::ImageFile image(2000);
  for (const std::string& backing : {std::string(), image.path()}) {
    SCOPED_TRACE(backing);
    Start("8088", true, backing);
    const uint64_t call_ns = period_services::Cycles(Service::kDiskCall, ModelClass::k8BitBus) * 250;
    // 150 instructions at 15 clocks, INT and IRET; a seek moves no sector. The XT's
    // refresh stretches the processor's part (not the mechanics).
    EXPECT_EQ(call_ns, (2250u + 115) * 250);
    const uint64_t call_time_ns = WithRefresh(4, 4000000, 2250 + 115) * 250;
    struct Seek {
      uint16_t cylinder;
      uint64_t mechanics_ns;
    } seeks[] = {{1, 1000000}, {1, 0}, {0, 1000000}};
    for (const Seek& s : seeks) {
      const uint64_t before = Nanoseconds();
      Regs r;
      r.ax = 0x0C00;
      r.set_dl(0x80);
      r.set_ch(uint8_t(s.cylinder));
      r.set_cl(1);
      m_->Int(0x13, r);
      EXPECT_FALSE(r.carry());
      // Within two PIT counts (838 ns each) of the hand figure: the clock reads in counts.
      EXPECT_NEAR(double(Nanoseconds() - before), double(call_time_ns + s.mechanics_ns), 1700.0);
    }
  }
  Start("8088", false);
  const uint64_t before = m_->clock().PitCounts();
  Regs r;
  r.ax = 0x0800;
  r.set_dl(0x80);
  m_->Int(0x13, r);
  EXPECT_EQ(m_->clock().PitCounts(), before);
}

// Each test starts at a tick boundary with the heads parked: a seek costs what it costs
// on a fresh machine, wherever the last test left them.
TEST_F(PeriodBiosDiskTest, TheNextTestFindsTheHeadsParked) {
  Start("8088", true);
  const auto seek_ns = [&](uint16_t cylinder) {
    const uint64_t before = Nanoseconds();
    Regs r;
    r.ax = 0x0C00;
    r.set_dl(0x80);
    r.set_ch(uint8_t(cylinder));
    r.set_cl(1);
    m_->Int(0x13, r);
    EXPECT_FALSE(r.carry());
    return Nanoseconds() - before;
  };
  const uint64_t fresh = seek_ns(1);
  seek_ns(90);
  m_->AdvanceToTickBoundary();
  EXPECT_EQ(seek_ns(1), fresh);
}

TEST_F(PeriodBiosDiskTest, AnAbsoluteReadOfDriveCIsTimedOnTheFirstDisk) {
  Start("80286", true);
  // Sector 0 of C: is LBA 10, behind the hidden first track; the drive class gives the
  // 80286's 2:1 and 600 us: half a turn, the slot, the controller.
  const uint64_t mechanics_ns = 10000000 + 2000000 + 600000;
  const uint64_t cpu_cycles = period_services::Cycles(Service::kAbsoluteRead, ModelClass::k80286, 1) +
                              period_services::Cycles(Service::kDiskCall, ModelClass::k80286, 1);
  // 200 instructions at 5 clocks, 10 for the sector, INT and IRET; 150 at 5, INT and
  // IRET, one sector's REP INSW.
  EXPECT_EQ(cpu_cycles, 1000u + 50 + 40 + 750 + 40 + 2048);
  const FarPtr buffer{0, 0x5000};
  const uint64_t before = Nanoseconds();
  Regs r;
  r.ax = 2;
  r.cx = 1;
  r.dx = 0;
  r.ds = buffer.seg;
  r.bx = buffer.off;
  m_->Int(0x25, r);
  ASSERT_FALSE(r.carry()) << std::hex << r.ax;
  // The AT's refresh stretches the processor's part.
  EXPECT_NEAR(double(Nanoseconds() - before), double(WithRefresh(5, 4000000, cpu_cycles) * 250 + mechanics_ns),
              1700.0);
}

}  // namespace
}  // namespace vt
