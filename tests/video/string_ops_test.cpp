#include "platform/memory/string_ops.h"

#include "tests/video/video_fixture.h"

namespace vt {
namespace {

class StringOpsTest : public ::testing::Test {
 protected:
  std::unique_ptr<Machine> m = VideoMachine();
  MemoryBus& bus = m->bus();
  uint8_t At(uint32_t linear) { return m->memory().Read<uint8_t>(linear); }
};

TEST_F(StringOpsTest, StoresOfEachWidthFillRamAndAdvanceDi) {
  struct Case {
    unsigned width;
    uint32_t count;
    uint32_t value;
    uint8_t bytes[8];
  } cases[] = {{1, 4, 0xAB, {0xAB, 0xAB, 0xAB, 0xAB, 0, 0, 0, 0}},
               {2, 4, 0x1234, {0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12}},
               {4, 2, 0xDEADBEEF, {0xEF, 0xBE, 0xAD, 0xDE, 0xEF, 0xBE, 0xAD, 0xDE}}};
  for (const Case& c : cases) {
    std::memset(m->memory().Span(0x20000, 16), 0, 16);
    uint16_t di = 0;
    RepStos(bus, 0x2000, di, c.value, c.count, c.width);
    EXPECT_EQ(di, c.count * c.width);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(At(0x20000 + i), c.bytes[i]) << "width " << c.width << " byte " << i;
    EXPECT_EQ(At(0x20008), 0);
  }
}

TEST_F(StringOpsTest, OffsetsWrapInsideTheSegmentByteByByte) {
  // A word store at FFFFh puts its high byte at offset 0 of the same segment.
  uint16_t di = 0xFFFF;
  RepStos(bus, 0x3000, di, 0xBBAA, 2, 2);
  EXPECT_EQ(At(0x3FFFF), 0xAA);
  EXPECT_EQ(At(0x30000), 0xBB);
  EXPECT_EQ(At(0x30001), 0xAA);
  EXPECT_EQ(At(0x30002), 0xBB);
  EXPECT_EQ(di, 3);
  EXPECT_EQ(At(0x40000), 0);  // nothing past the segment
  // A move that crosses the end of the source segment reads its start next.
  m->memory().Write<uint8_t>(0x3FFFE, 1);
  uint16_t si = 0xFFFE, d2 = 0x100;
  RepMovs(bus, 0x3000, si, 0x5000, d2, 4, 1);
  EXPECT_EQ(At(0x50100), 1);
  EXPECT_EQ(At(0x50101), 0xAA);
  EXPECT_EQ(At(0x50102), 0xBB);
  EXPECT_EQ(At(0x50103), 0xAA);
  EXPECT_EQ(si, 2);
  EXPECT_EQ(d2, 0x104);
}

TEST_F(StringOpsTest, AnOverlappingForwardMoveRepeatsThePattern) {
  m->memory().Write<uint16_t>(0x60000, 0x0201);
  uint16_t si = 0, di = 2;
  RepMovs(bus, 0x6000, si, 0x6000, di, 4, 2);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(At(0x60000 + i), i % 2 ? 2 : 1) << i;
}

TEST_F(StringOpsTest, LoadsReturnTheLastElementAndLeaveTheAccumulatorWhenCountIsZero) {
  m->memory().Write<uint32_t>(0x70000, 0x11223344);
  m->memory().Write<uint32_t>(0x70004, 0x55667788);
  uint16_t si = 0;
  EXPECT_EQ(RepLods(bus, 0x7000, si, 2, 4), 0x55667788u);
  EXPECT_EQ(si, 8);
  si = 0;
  EXPECT_EQ(RepLods(bus, 0x7000, si, 3, 2), 0x7788u);
  EXPECT_EQ(RepLods(bus, 0x7000, si, 0, 2, 0x4242), 0x4242u);
}

TEST_F(StringOpsTest, TextMemoryIsStorageAndAnAbsentAdapterFindsNothing) {
  // A colour VGA: B8000h holds what is written, B0000h is open bus.
  uint16_t di = 0;
  RepStos(bus, 0xB800, di, 0x1F41, 2000, 2);
  EXPECT_EQ(At(0xB8000), 0x41);
  EXPECT_EQ(At(0xB8001), 0x1F);
  di = 0;
  RepStos(bus, 0xB000, di, 0x1234, 16, 2);
  uint16_t si = 0;
  EXPECT_EQ(RepLods(bus, 0xB000, si, 16, 2), 0xFFFFu);
  uint8_t copy[4];
  CopyToHost(bus, FarPtr{0, 0xB000}, copy, 4);
  EXPECT_EQ(copy[3], 0xFF);
  // A move from text memory to RAM and back is a plain copy.
  si = 0;
  di = 0;
  RepMovs(bus, 0xB800, si, 0x2000, di, 1000, 4);
  EXPECT_EQ(m->memory().Read<uint16_t>(0x20000 + 3998), 0x1F41);
}

TEST_F(StringOpsTest, AMoveAcrossAWindowEdgeGoesToEachSideExactly) {
  // B7FFEh..B8001h: two bytes on the open bus (lost), two in colour text memory.
  for (int i = 0; i < 4; ++i) m->memory().Write<uint8_t>(0x20000 + i, uint8_t(0x10 + i));
  uint16_t si = 0, di = 0x7FFE;
  RepMovs(bus, 0x2000, si, 0xB000, di, 2, 2);  // B7FFEh..B8001h
  EXPECT_EQ(At(0xB8000), 0x12);
  EXPECT_EQ(At(0xB8001), 0x13);
  EXPECT_EQ(di, 0x8002);
}

}  // namespace
}  // namespace vt
