#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dos/drive_map.h"
#include "platform/machine.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

struct Int24Log {
  int calls = 0;
  uint8_t ah = 0, drive = 0, code = 0;
  uint8_t answer = 3;
  std::string restore_dir;  // recreated on the first call, for a retry
} g_int24;

void TestInt24(Regs& r) {
  ++g_int24.calls;
  g_int24.ah = r.ah();
  g_int24.drive = r.al();
  g_int24.code = uint8_t(r.di);
  if (!g_int24.restore_dir.empty()) {
    fs::create_directories(g_int24.restore_dir);
    g_int24.restore_dir.clear();
  }
  r.set_al(g_int24.answer);
}

class DosFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    MachineProfile profile;
    profile.virtual_clock = true;
    profile.drives = {DriveSpec{'C', ""}, DriveSpec{'D', ""}};
    m_ = Machine::Create(profile);
    buffer_ = FarPtr{0, m_->mcb().Allocate(0x1000, m_->psp()).value};
    name_ = FarPtr{0, m_->mcb().Allocate(16, m_->psp()).value};
    g_int24 = Int24Log{};
    CodeTable::SegmentScope code(m_->code(), m_->psp());
    m_->SetVector(0x24, m_->code().FarOf<InterruptHandler>(TestInt24));
  }

  Regs Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, FarPtr at = {}) {
    Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = at.IsNull() ? dx : at.off;
    r.ds = at.seg;
    m_->Int(0x21, r);
    return r;
  }
  Regs Named(uint16_t ax, const std::string& name, uint16_t cx = 0) {
    std::memcpy(m_->memory().Span(name_, uint32_t(name.size() + 1)), name.c_str(), name.size() + 1);
    return Call(ax, 0, cx, 0, name_);
  }
  std::string Dir(char letter) { return *m_->drives().Directory(letter); }
  uint8_t* Bytes() { return m_->memory().Span(buffer_, 0x10000); }

  std::unique_ptr<Machine> m_;
  FarPtr buffer_, name_;
};

TEST_F(DosFilesTest, CreateWriteSeekReadClose) {
  Regs r = Named(0x3C00, "d:\\stream.tst");
  ASSERT_FALSE(r.carry()) << r.ax;
  const uint16_t h = r.ax;
  EXPECT_GE(h, 5);
  std::memcpy(Bytes(), "0123456789", 10);
  r = Call(0x4000, h, 10, 0, buffer_);
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(r.ax, 10);
  r = Call(0x4200, h, 0, 3);  // to offset 3
  EXPECT_EQ(r.ax, 3);
  EXPECT_EQ(r.dx, 0);
  r = Call(0x3F00, h, 4, 0, buffer_ + 100);
  EXPECT_EQ(r.ax, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes() + 100), 4), "3456");
  r = Call(0x4202, h, 0xFFFF, 0xFFFE);  // two before the end
  EXPECT_EQ(r.ax, 8);
  r = Call(0x4200, h, 0, 5);
  EXPECT_EQ(Call(0x4000, h, 0, 0, buffer_).ax, 0);  // no bytes: truncate here
  EXPECT_FALSE(Call(0x3E00, h).carry());
  EXPECT_TRUE(Call(0x3E00, h).carry());
  EXPECT_EQ(fs::file_size(Dir('D') + "/STREAM.TST"), 5u);
  EXPECT_FALSE(fs::exists(Dir('C') + "/STREAM.TST"));

  r = Named(0x3D02, "D:\\STREAM.TST");
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(Call(0x3F00, r.ax, 100, 0, buffer_).ax, 5);
  Call(0x3E00, r.ax);
  EXPECT_FALSE(Named(0x4100, "D:\\STREAM.TST").carry());
  EXPECT_FALSE(fs::exists(Dir('D') + "/STREAM.TST"));
}

// A host call that fails comes back as the DOS error, and the handle goes on working.
TEST_F(DosFilesTest, FailedHostCallsAnswerWithTheirDosError) {
  Regs r = Named(0x3C00, "C:\\RO.TST");
  ASSERT_FALSE(r.carry());
  std::memcpy(Bytes(), "abcdef", 6);
  EXPECT_EQ(Call(0x4000, r.ax, 6, 0, buffer_).ax, 6);
  Call(0x3E00, r.ax);
  r = Named(0x3D00, "C:\\RO.TST");  // for reading only
  ASSERT_FALSE(r.carry());
  const uint16_t h = r.ax;
  r = Call(0x4000, h, 3, 0, buffer_);  // write on a read-only handle: access denied
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 5);
  r = Call(0x4201, h, 0xFFFF, 0xFFF0);  // seek to before the start: invalid function
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 1);
  r = Call(0x3F00, h, 10, 0, buffer_ + 100);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes() + 100), r.ax), "abcdef");
  EXPECT_FALSE(Call(0x3E00, h).carry());
}

TEST_F(DosFilesTest, NamesStayInsideTheirDrive) {
  struct Case {
    const char* name;
    uint16_t error;
  } cases[] = {
      {"Q:\\STREAM.TST", 15}, {"C:\\..\\STREAM.TST", 3}, {"C:\\SUB\\STREAM.TST", 3},
      {"C:\\/etc/passwd", 3}, {"C:\\TOOLONGNAME.TST", 2},
  };
  for (const auto& c : cases) {
    const Regs r = Named(0x3C00, c.name);
    EXPECT_TRUE(r.carry()) << c.name;
    EXPECT_EQ(r.ax, c.error) << c.name;
  }
  EXPECT_EQ(Named(0x3D00, "C:\\NONE.TST").ax, 2);
  EXPECT_EQ(Named(0x4100, "C:\\NONE.TST").ax, 2);
  EXPECT_EQ(Call(0x3F00, 19, 1, 0, buffer_).ax, 6);
  EXPECT_EQ(g_int24.calls, 0);
}

TEST_F(DosFilesTest, HandlesRunOut) {
  int opened = 0;
  for (;; ++opened) {
    const Regs r = Named(0x3C00, "C:\\F" + std::to_string(opened));
    if (r.carry()) {
      EXPECT_EQ(r.ax, 4);
      break;
    }
  }
  EXPECT_EQ(opened, 15);
}

TEST_F(DosFilesTest, FreeSpaceFitsSixteenBitFields) {
  Regs r = Call(0x3600, 0, 0, 3);  // C:
  ASSERT_NE(r.ax, 0xFFFF);
  EXPECT_EQ(r.cx, 512);
  EXPECT_LE(r.ax, 64);
  EXPECT_LE(r.bx, r.dx);
  m_->drives().SetFreeSpaceLimit('C', 262144);
  r = Call(0x3600, 0, 0, 3);
  EXPECT_EQ(uint32_t(r.ax) * r.bx * r.cx, 262144u);
  EXPECT_EQ(Call(0x3600, 0, 0, 0).bx, r.bx);  // 0: the current drive, C:
  EXPECT_EQ(Call(0x3600, 0, 0, 5).ax, 0xFFFF);  // E: has no directory
  EXPECT_EQ(g_int24.calls, 0);
}

TEST_F(DosFilesTest, VanishedDirectoryRaisesACriticalError) {
  fs::remove_all(Dir('D'));
  EXPECT_EQ(Call(0x3600, 0, 0, 4).ax, 0xFFFF);
  EXPECT_EQ(g_int24.calls, 1);
  EXPECT_EQ(g_int24.drive, 3);
  EXPECT_EQ(g_int24.code, 2);  // drive not ready
  EXPECT_EQ(g_int24.ah & 0x80, 0);  // a disk error
  Regs r = Named(0x3C00, "D:\\STREAM.TST");
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 83);
  EXPECT_EQ(g_int24.calls, 2);

  // A retry after the directory is back goes on.
  g_int24.answer = 1;
  g_int24.restore_dir = Dir('D');
  fs::remove_all(Dir('D'));
  r = Named(0x3C00, "D:\\STREAM.TST");
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(g_int24.calls, 3);
}

TEST_F(DosFilesTest, InjectedReadFaultFailsThroughTheHandler) {
  m_->faults().Add(FaultSpec{"disk.read", 2, 0, 0});
  const uint16_t h = Named(0x3C00, "C:\\X.TST").ax;
  Call(0x4000, h, 16, 0, buffer_);
  Call(0x4200, h);
  EXPECT_EQ(Call(0x3F00, h, 4, 0, buffer_).ax, 4);
  const Regs r = Call(0x3F00, h, 4, 0, buffer_);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 83);
  EXPECT_EQ(g_int24.code, 0x0B);
  EXPECT_EQ(g_int24.drive, 2);
  EXPECT_EQ(g_int24.ah & 1, 0);
  EXPECT_EQ(Call(0x3F00, h, 4, 0, buffer_).ax, 4);
}

}  // namespace
}  // namespace vt
