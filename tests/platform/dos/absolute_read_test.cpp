// Absolute sector reads (INT 25h, both forms) of the drives' volumes, their faults,
// the scratch volume, and the device parameters of 440Dh/0860h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/dos/dos_absolute_disk.h"
#include "platform/dos/drive_map.h"
#include "platform/machine.h"
#include "platform/runtime/result_note.h"
#include "tests/support/image_file.h"

namespace vt::seeker {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t kBufferSeg = 0x5000, kPacketSeg = 0x6000;

// The INT 24h handler of the tests: records the error code and answers as told.
uint8_t g_crit_answer = 3;
int g_crit_code = -1;
void CriticalError(Regs& r) {
  g_crit_code = r.di & 0xFF;
  r.set_al(g_crit_answer);
}

class AbsoluteReadTest : public testing::Test {
 protected:
  // C: on an image of `sectors` sectors, D: on a scratch volume.
  void Start(uint64_t sectors, std::vector<FaultSpec> faults = {}, uint64_t written = UINT64_MAX) {
    image_ = std::make_unique<ImageFile>(sectors, written);
    MachineProfile p;
    p.virtual_clock = true;
    p.drives = {{'C', "", image_->path()}, {'D', ""}};
    p.faults = std::move(faults);
    machine_ = Machine::Create(p);
    machine_->SetBuiltinHandler(0x24, CriticalError);
    g_crit_code = -1;
  }
  Regs Read(uint8_t drive, uint16_t sector, uint16_t count) {
    Regs r;
    r.set_al(drive);
    r.cx = count;
    r.dx = sector;
    r.ds = kBufferSeg;
    machine_->Int(0x25, r);
    return r;
  }
  Regs ReadPacket(uint8_t drive, uint32_t sector, uint16_t count) {
    machine_->memory().at<AbsoluteReadPacket>(FarPtr{0, kPacketSeg}) =
        AbsoluteReadPacket{sector, count, FarPtr{0, kBufferSeg}};
    Regs r;
    r.set_al(drive);
    r.cx = 0xFFFF;
    r.ds = kPacketSeg;
    machine_->Int(0x25, r);
    return r;
  }
  // The number written in the first four bytes of the k-th sector read.
  uint32_t NumberRead(int k) {
    uint32_t n;
    std::memcpy(&n, machine_->memory().Span(FarPtr{uint16_t(512 * k), kBufferSeg}, 4), 4);
    return n;
  }
  Regs DeviceParams(uint8_t bl, DeviceParameters* out) {
    Regs r;
    r.ax = 0x440D;
    r.cx = 0x0860;
    r.set_bl(bl);
    r.ds = kPacketSeg;
    machine_->Int(0x21, r);
    *out = machine_->memory().at<DeviceParameters>(FarPtr{0, kPacketSeg});
    return r;
  }

  std::unique_ptr<ImageFile> image_;
  std::unique_ptr<Machine> machine_;
};

TEST_F(AbsoluteReadTest, BothFormsReadTheVolumesSectorsAndNothingPastItsEnd) {
  Start(100);
  Regs r = Read(2, 5, 3);
  ASSERT_FALSE(r.carry()) << std::hex << r.ax;
  EXPECT_EQ(NumberRead(0), 5u);
  EXPECT_EQ(NumberRead(2), 7u);
  r = ReadPacket(2, 98, 2);
  ASSERT_FALSE(r.carry()) << std::hex << r.ax;
  EXPECT_EQ(NumberRead(0), 98u);
  EXPECT_EQ(NumberRead(1), 99u);
  struct Case {
    uint32_t sector;
    uint16_t count;
    bool packet;
  } past_end[] = {{99, 2, false}, {100, 1, false}, {99, 2, true}, {0x100000000ull - 1, 2, true}};
  for (const auto& c : past_end) {
    r = c.packet ? ReadPacket(2, c.sector, c.count) : Read(2, uint16_t(c.sector), c.count);
    EXPECT_TRUE(r.carry()) << c.sector;
    EXPECT_EQ(r.ax, 0x0408) << c.sector;
  }
  r = Read(25, 0, 1);  // Z:
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 0x0101);
}

TEST_F(AbsoluteReadTest, InjectedReadErrorsReturnTheirWordAndCriticalErrorsGoThroughInt24) {
  Start(100, {{"dos.25.read", 1, 0, 0x1004}, {"dos.25.read", 2, 0, 0}, {"dos.25.crit", 1, 0, 2},
              {"dos.25.crit", 2, 0, 0}, {"dos.25.crit", 3, 0, 4}});
  struct Case {
    uint8_t answer;  // of the INT 24h handler
    bool carry;
    uint16_t ax;
    int crit_code;  // -1: no critical error raised
  } cases[] = {{3, true, 0x1004, -1}, {3, true, 0x020C, -1},  // read errors, no INT 24h
               {3, true, 0x8002, 2},                          // drive not ready, failed
               {1, false, 0, 0x0C},                           // general failure, retried: read
               {0, false, 0, 4}};                             // data error, ignored
  for (const auto& c : cases) {
    g_crit_answer = c.answer;
    g_crit_code = -1;
    std::memset(machine_->memory().Span(FarPtr{0, kBufferSeg}, 4), 0xEE, 4);
    const Regs r = Read(2, 42, 1);
    EXPECT_EQ(r.carry(), c.carry) << c.ax;
    if (c.carry) {
      EXPECT_EQ(r.ax, c.ax);
    }
    EXPECT_EQ(g_crit_code, c.crit_code) << c.ax;
  }
  EXPECT_EQ(NumberRead(0), 0xEEEEEEEEu);  // ignored: nothing was read
  EXPECT_FALSE(Read(2, 42, 1).carry());
  EXPECT_EQ(NumberRead(0), 42u);
}

TEST_F(AbsoluteReadTest, AVolumeTheHostCannotReadFailsWithTheHostsReason) {
  Start(100);
  ASSERT_FALSE(Read(2, 50, 1).carry());
  ASSERT_EQ(::truncate(image_->path().c_str(), 8192), 0);
  const Regs r = Read(2, 50, 1);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 0x200C);  // controller failure, general failure: no recoverable read error
  const std::string host = rt::TakeHostError();
  EXPECT_EQ(host.rfind("drive C: volume " + image_->path() + ": read at byte ", 0), 0u) << host;
  EXPECT_NE(host.find("the file ends there"), std::string::npos) << host;
}

TEST_F(AbsoluteReadTest, TheScratchVolumeIsMadeWhenFirstNeededAndGoesWithTheMachine) {
  Start(100);
  const fs::path volume = fs::path(machine_->drives().scratch_root()) / "D.vol";
  EXPECT_FALSE(fs::exists(volume));
  DeviceParameters p{};
  ASSERT_FALSE(DeviceParams(4, &p).carry());
  EXPECT_EQ(+p.total_sectors, 32768);
  EXPECT_TRUE(fs::exists(volume));  // made before any read is timed
  Regs r = Read(3, 32767, 1);
  ASSERT_FALSE(r.carry()) << std::hex << r.ax;
  EXPECT_EQ(NumberRead(0), 32767u);
  EXPECT_EQ(fs::file_size(volume), 16u << 20);
  EXPECT_EQ(Read(3, 32768, 1).ax, 0x0408);
  machine_.reset();
  EXPECT_FALSE(fs::exists(volume));
}

TEST_F(AbsoluteReadTest, DeviceParametersGiveTheVolumesSectors) {
  struct Case {
    uint64_t sectors;
    uint16_t total;
    uint32_t big;
  } cases[] = {{100, 100, 0}, {65535, 65535, 0}, {70000, 0, 70000}};
  for (const auto& c : cases) {
    Start(c.sectors, {}, 1);
    DeviceParameters p{};
    ASSERT_FALSE(DeviceParams(3, &p).carry()) << c.sectors;
    EXPECT_EQ(+p.device_type, 5);
    EXPECT_EQ(+p.bytes_per_sector, 512);
    EXPECT_EQ(+p.total_sectors, c.total);
    EXPECT_EQ(uint32_t(p.hidden_sectors), 63u);
    EXPECT_EQ(uint32_t(p.big_total_sectors), c.big);
    machine_.reset();
  }
  Start(100);
  DeviceParameters p{};
  Regs r = DeviceParams(26, &p);  // Z:
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 0x0F);
  r.ax = 0x440D;
  r.cx = 0x0840;  // set device parameters: not offered
  machine_->Int(0x21, r);
  EXPECT_TRUE(r.carry());
}

}  // namespace
}  // namespace vt::seeker
