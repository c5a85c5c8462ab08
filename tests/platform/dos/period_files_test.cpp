// DOS file transfers on the period clock: the sectors a read or write touches on drive
// C:, through DOS's buffers or straight into the caller's memory, with the drive's
// mechanics, in time computed by hand; nothing charged on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dos/drive_map.h"
#include "platform/machine.h"
#include "platform/time/period_services.h"

namespace vt {
namespace {

// An 8088 at 4 MHz (a clock is 250 ns; a board without refresh, so that the times are
// the table's) with a disk of 10 sectors a track at 3000 rpm (a revolution 20 ms, a
// slot 2 ms), 3:1, the controller 2.5 ms a sector, 2 heads: a file's data starts at LBA
// 20 (cylinder 1), its directory sector is LBA 27 (slot 1).
class PeriodFilesTest : public testing::Test {
 protected:
  void Start(bool period) {
    MachineProfile p;
    p.processor = "8088";
    p.virtual_clock = true;
    p.period_clock = period;
    p.cpu_hz = 4000000;
    p.dram_refresh = false;
    DiskSpec d;
    d.cylinders = 100;
    d.heads = 2;
    d.sectors = 10;
    d.rpm = 3000;
    d.track_to_track_us = 1000;
    d.average_us = 5000;
    d.full_stroke_us = 9000;
    d.interleave = 3;
    d.controller_us = 2500;
    p.disks = {d};
    p.drives = {DriveSpec{'C', ""}, DriveSpec{'D', ""}};
    m_ = Machine::Create(p);
    m_->AdvanceToTickBoundary();
    buffer_ = FarPtr{0, m_->mcb().Allocate(0x1000, m_->psp()).value};
    name_ = FarPtr{0, m_->mcb().Allocate(16, m_->psp()).value};
    std::ofstream(*m_->drives().Directory('C') + "/DATA.BIN") << std::string(4096, 'x');
  }
  Regs Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, bool with_buffer = false) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = with_buffer ? buffer_.off : dx;
    r.ds = buffer_.seg;
    m_->Int(0x21, r);
    EXPECT_FALSE(r.carry()) << std::hex << ax;
    return r;
  }
  uint16_t OpenNamed(uint16_t ax, const char* name) {
    std::memcpy(m_->memory().Span(name_, 16), name, std::strlen(name) + 1);
    Regs r;
    r.ax = ax;
    r.cx = 0;
    r.ds = name_.seg;
    r.dx = name_.off;
    m_->Int(0x21, r);
    EXPECT_FALSE(r.carry());
    return r.ax;
  }
  // Milliseconds the clock moved while `call` ran.
  template <class Call>
  double Ms(Call&& call) {
    const uint64_t before = m_->clock().PitCounts();
    call();
    return double(m_->clock().PitCounts() - before) * 1000.0 / MachineClock::kPitHz;
  }

  std::unique_ptr<Machine> m_;
  FarPtr buffer_, name_;
};

// Two PIT counts: the clock is read in counts.
constexpr double kCountsMs = 2 * 1000.0 / MachineClock::kPitHz;

TEST_F(PeriodFilesTest, ReadsTouchTheSectorsTheyCoverThroughBuffersOrStraight) {
  Start(true);
  // The costs on the 8088 (15 clocks an instruction): the DOS call 1315 clocks, the
  // transfer's work 3750 and 150 a sector it touches, INT 13h 4925, 12.5 a byte copied
  // from a buffer.
  using period_services::ModelClass;
  using period_services::Service;
  EXPECT_EQ(period_services::Cycles(Service::kDosCall, ModelClass::k8BitBus), 1315u);
  EXPECT_EQ(period_services::Cycles(Service::kDosTransfer, ModelClass::k8BitBus), 3750u);
  EXPECT_EQ(period_services::Cycles(Service::kDosSectors, ModelClass::k8BitBus, 2), 300u);
  EXPECT_EQ(period_services::Cycles(Service::kDosBufferCopy, ModelClass::k8BitBus, 200), 2500u);
  EXPECT_EQ(period_services::Cycles(Service::kDiskCall, ModelClass::k8BitBus, 1), 4925u);
  const uint16_t h = OpenNamed(0x3D00, "C:DATA.BIN");
  struct Read {
    const char* what;
    uint16_t bytes;
    uint32_t at;
    double ms;
  } reads[] = {
      // Each read follows a seek call (1315 + 900 clocks, 0.55375 ms).
      // Sector 0 into a buffer: the directory read (slot 1) left the head at 6.5 ms into
      // the turn, the seek call and the read's work (1315 + 3750 + 150 + 4925 clocks,
      // 2.535 ms) bring it to 9.58875; slot 0 comes at 20: 10.41125 ms, then 2 ms under
      // the head and 2.5 ms of the controller; the copy of 200 bytes 0.625 ms.
      {"first record", 200, 0, 2.535 + 10.41125 + 4.5 + 0.625},
      // Within the buffered sector: the work and the copy alone, 7715 clocks.
      {"buffered record", 200, 200, 7715 * 0.00025},
      // Bytes 400-599: sector 0 from its buffer, sector 1 (slot 3, 6 ms) from the disk.
      // The head is at 8.16125 ms when the read starts; 1.34125 ms of DOS (two sectors)
      // and 1.23125 of INT 13h bring it past slot 3: a revolution less 4.73375 ms, 4.5
      // ms, the copy.
      {"across into sector 1", 200, 400, 1.34125 + 1.23125 + 15.26625 + 4.5 + 0.625},
      // Sectors 2 and 3 whole, straight into the caller's memory, no copy: from 14.25125
      // ms to slot 6 (12) is 17.74875 ms, then slot 9 comes 1.5 ms after the controller.
      {"two whole sectors", 1024, 1024, 2.5725 + 17.74875 + 4.5 + 1.5 + 4.5},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(r.what);
    Call(0x4200, h, 0, uint16_t(r.at));
    // The seek's own cost (1315 + 900 clocks) is outside the read.
    EXPECT_NEAR(Ms([&] { EXPECT_EQ(Call(0x3F00, h, r.bytes, 0, true).ax, r.bytes); }), r.ms, kCountsMs);
  }
  // A file on D: (no disk behind it) costs DOS's work alone and leaves C:'s buffers.
  EXPECT_NEAR(Ms([&] { OpenNamed(0x3C00, "D:OTHER.BIN"); }), (1315 + 22500) * 0.00025, kCountsMs);
  Call(0x4200, h, 0, 200);
  EXPECT_NEAR(Ms([&] { Call(0x3F00, h, 200, 0, true); }), 7715 * 0.00025, kCountsMs);
}

TEST_F(PeriodFilesTest, APartialWriteReadsOnlyWhatTheFileHoldsAndTheCloseWritesItBack) {
  Start(true);
  const double work_ms = (1315 + 3750 + 150 + 2500) * 0.00025;  // the call, its work, a sector, 200 bytes copied
  const uint16_t fresh = OpenNamed(0x3C00, "C:NEW.BIN");
  // Past the end of the new file: the buffer is taken without reading the disk.
  EXPECT_NEAR(Ms([&] { Call(0x4000, fresh, 200, 0, true); }), work_ms, kCountsMs);
  // The close writes the changed buffer: INT 13h and at least the sector's slot and the
  // controller (4.5 ms), at most a turn more.
  const double close_ms = Ms([&] { Call(0x3E00, fresh); });
  EXPECT_GT(close_ms, 1315 * 0.00025 + 4925 * 0.00025 + 4.5);
  EXPECT_LT(close_ms, 1315 * 0.00025 + 4925 * 0.00025 + 4.5 + 20 + kCountsMs);
  // Ten buffers: records in ten more new sectors fill them; the eleventh sector takes
  // over the oldest one, which a write changed: it is written back first.
  const uint16_t more = OpenNamed(0x3C00, "C:MORE.BIN");
  const double write_back_ms = (4925 * 0.00025) + 4.5;  // INT 13h, the slot, the controller
  for (uint16_t sector = 0; sector <= 10; ++sector) {
    SCOPED_TRACE(sector);
    Call(0x4200, more, 0, uint16_t(sector * 512));
    const double ms = Ms([&] { Call(0x4000, more, 200, 0, true); });
    if (sector < 10) EXPECT_NEAR(ms, work_ms, kCountsMs);
    else EXPECT_GT(ms, work_ms + write_back_ms);
  }
  // Into the middle of a file's sector: DOS reads it first.
  const uint16_t old = OpenNamed(0x3D02, "C:DATA.BIN");
  Call(0x4200, old, 0, 100);
  EXPECT_GT(Ms([&] { Call(0x4000, old, 200, 0, true); }), work_ms + 4925 * 0.00025 + 4.5);
}

TEST_F(PeriodFilesTest, TheVirtualClockIsNotCharged) {
  Start(false);
  m_->SetVirtualClockStep(1);  // the smallest step: one count a call
  const uint16_t h = OpenNamed(0x3D00, "C:DATA.BIN");
  const uint64_t before = m_->clock().PitCounts();
  Call(0x3F00, h, 1024, 0, true);
  Call(0x4200, h, 0, 0);
  Regs tick;
  tick.ax = 0;
  m_->Int(0x1A, tick);
  // The two DOS calls and the clock read take their steps and nothing else.
  EXPECT_EQ(m_->clock().PitCounts() - before, 3u);
}

}  // namespace
}  // namespace vt
