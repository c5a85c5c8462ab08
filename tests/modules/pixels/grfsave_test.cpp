// The strip save and restore routines on a VGA in mode 12h, with PIXELS's image as DS.
#include "modules/pixels/grfsave.h"

#include <gtest/gtest.h>

#include "framework/standalone.h"
#include "modules/pixels/pixels_data.h"
#include "modules/pixels/pixels_image.h"
#include "platform/devices/planar_memory.h"
#include "platform/devices/video_system.h"
#include "platform/runtime/program.h"

namespace vt::pixels {
namespace {

class GrfsaveTest : public testing::Test {
 protected:
  void SetUp() override {
    MachineProfile profile;
    profile.virtual_clock = true;
    program_ = std::make_unique<rt::ProgramContext>(sizeof(PixelsData), Machine::Create(profile));
    const FarProc entry = machine().code().FarOf<MsgSendFn>(kPixelsImage.entry);
    LayOutImage(kPixelsImage, ImageFixups{program_->data_segment(), program_->code_segment(), entry});
    Regs r;
    r.ax = 0x0012;
    machine().Int(0x10, r);
    InitScreenSave(640, 480);
    // Every plane byte tells its plane and offset.
    for (int p = 0; p < 4; ++p)
      for (uint32_t i = 0; i < 38400; ++i) planes().plane(p)[i] = uint8_t(p * 64 + i % 61);
  }
  Machine& machine() { return program_->machine(); }
  PlanarMemory& planes() { return *machine().video().active().planes(); }
  uint8_t Byte(FarPtr p) { return machine().memory().Read<uint8_t>(p); }

  std::unique_ptr<rt::ProgramContext> program_;
};

TEST_F(GrfsaveTest, GeometryAndPlanePointers) {
  EXPECT_EQ(Globals().VideoPlaneSize, 9600);
  FarPtr set[4];
  InitPlanePtrs(set, FarPtr{0x0004, 0x2000});  // the buffer's own offset is not used
  const FarPtr want[4] = {{0x0000, 0x2001}, {0x2580, 0x2001}, {0x4B00, 0x2001}, {0x7080, 0x2001}};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(set[k], want[k]) << k;
  InitScreenSave(640, 350);
  EXPECT_EQ(Globals().VideoPlaneSize, 6960);
  EXPECT_EQ(Globals().NumberGPlanes, 4);
}

TEST_F(GrfsaveTest, SavingStripTwoReadsItsOffsetsOfEveryPlaneInBothWidths) {
  for (auto* save : {SaveScreen, SaveScreen32}) {
    FarPtr set[4];
    InitPlanePtrs(set, FarPtr{0, 0x3000});
    std::memset(machine().memory().Span(0x30000, 0x10000), 0, 0x10000);
    EXPECT_EQ(save(set, 2), 4);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(Byte(set[k]), uint8_t(k * 64 + 19200 % 61));
      EXPECT_EQ(Byte(set[k] + 9599), uint8_t(k * 64 + 28799 % 61));
    }
    EXPECT_EQ(Byte(set[3] + 9600), 0);  // nothing past the four regions
    EXPECT_EQ(planes().gc(PlanarMemory::kMode), 0x10);
    EXPECT_EQ(planes().gc(PlanarMemory::kReadMapSelect), 0);
  }
}

TEST_F(GrfsaveTest, RestoreWritesEachPlaneOnlyAndLeavesAllPlanesWritable) {
  FarPtr set[4];
  InitPlanePtrs(set, FarPtr{0, 0x3000});
  for (int k = 0; k < 4; ++k) std::memset(machine().memory().Span(machine().memory().Linear(set[k]), 9600), 0x10 + k, 9600);
  Globals().PlanesSaved = 4;
  for (auto* restore : {RestoreScreen, RestoreScreen32}) {
    restore(set, 3);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(planes().plane(k)[28800], 0x10 + k);
      EXPECT_EQ(planes().plane(k)[38399], 0x10 + k);
      EXPECT_EQ(planes().plane(k)[28799], uint8_t(k * 64 + 28799 % 61));
    }
    EXPECT_EQ(planes().seq(PlanarMemory::kSeqMapMask), 0x0F);
    EXPECT_EQ(planes().gc(PlanarMemory::kEnableSetReset), 0);
  }
}

TEST_F(GrfsaveTest, ASetWithANullEntrySavesTheRestReturnsZeroAndStopsRestores) {
  FarPtr set[4];
  InitPlanePtrs(set, FarPtr{0, 0x3000});
  set[1] = FarPtr{};
  std::memset(machine().memory().Span(0x30000, 0x10000), 0, 0x10000);
  EXPECT_EQ(SaveScreen(set, 0), 0);
  EXPECT_EQ(Byte(set[2]), uint8_t(2 * 64));
  EXPECT_EQ(Globals().PlanesSaved, 0);
  std::memset(machine().memory().Span(0x30000, 0x10000), 0xEE, 0x10000);
  RestoreScreen(set, 0);
  EXPECT_EQ(planes().plane(0)[0], 0);  // untouched
  // A following save of a full set lets restores work again.
  FarPtr full[4];
  InitPlanePtrs(full, FarPtr{0, 0x4000});
  EXPECT_EQ(SaveScreen(full, 0), 4);
  RestoreScreen(set, 1);
  EXPECT_EQ(planes().plane(0)[9600], 0xEE);
  EXPECT_EQ(planes().plane(1)[9600], uint8_t(64 + 9600 % 61));  // null entry skipped
}

}  // namespace
}  // namespace vt::pixels
