#include "platform/memory/string_ops.h"

#include "tests/support/video_fixture.h"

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

TEST(MemoryBusTest, EachAddressKnowsWhatServesItAndWhereThatEnds) {
  // Text memory is storage in the mapping at its own addresses: RAM to the bus.
  const struct {
    const char* machine;
    DisplayAdapter display;
    uint32_t linear;
    bool device;
    uint32_t run_end;
  } cases[] = {
      {"VGA", DisplayAdapter::kVga, 0x9F000, false, 0xA0000},
      {"VGA", DisplayAdapter::kVga, 0xA0000, true, 0xB0000},
      {"VGA", DisplayAdapter::kVga, 0xAFFFF, true, 0xB0000},
      {"VGA", DisplayAdapter::kVga, 0xB0000, true, 0xB8000},  // the open bus
      {"VGA", DisplayAdapter::kVga, 0xB8000, false, 0xC0000},
      {"VGA", DisplayAdapter::kVga, 0xC0000, false, 0x100000},
      {"Hercules alone", DisplayAdapter::kHercules, 0xA8000, true, 0xB0000},
      {"Hercules alone", DisplayAdapter::kHercules, 0xB0000, false, 0xC0000},
      {"CGA", DisplayAdapter::kCga, 0xA0000, true, 0xB8000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.machine << " " << std::hex << c.linear);
    auto m = VideoMachine(c.display);
    uint32_t end = 0;
    EXPECT_EQ(m->bus().At(c.linear, &end) != nullptr, c.device);
    EXPECT_EQ(end, c.run_end);
  }
}

TEST_F(StringOpsTest, WideStoresOfAnyCountEndOnTheirLastElement) {
  // 16- and 32-bit stores run as 8-byte patterns; counts that end inside one, from an
  // odd offset, leave every byte after the last element alone.
  for (unsigned width : {2u, 4u}) {
    for (uint32_t count : {1u, 3u, 5u, 1001u}) {
      std::memset(m->memory().Span(0x20000, 0x2000), 0xEE, 0x2000);
      uint16_t di = 3;
      RepStos(bus, 0x2000, di, 0x11223344, count, width);
      SCOPED_TRACE(::testing::Message() << "width " << width << " count " << count);
      EXPECT_EQ(di, 3 + count * width);
      EXPECT_EQ(At(0x20002), 0xEE);
      for (uint32_t i = 0; i < count * width; ++i) ASSERT_EQ(At(0x20003 + i), uint8_t(0x11223344 >> (8 * (i % width)))) << i;
      EXPECT_EQ(At(0x20003 + count * width), 0xEE);
    }
  }
}

TEST_F(StringOpsTest, WithTheA20GateClosedAMovePastOneMegabyteWrapsToZero) {
  for (int i = 0; i < 16; ++i) m->memory().Write<uint8_t>(uint32_t(i), uint8_t(0xC0 + i));
  for (int i = 0; i < 8; ++i) m->memory().Write<uint8_t>(0xFFFF8 + uint32_t(i), uint8_t(0xB0 + i));
  for (bool a20 : {false, true}) {
    SCOPED_TRACE(a20 ? "A20 open" : "A20 closed");
    m->memory().SetA20(a20);
    for (int i = 0; i < 8; ++i) m->memory().Write<uint8_t>(0x100000 + uint32_t(i), uint8_t(0xD0 + i));
    uint16_t si = 0x0008, di = 0x100;
    RepMovs(bus, 0xFFFF, si, 0x3000, di, 8, 2);  // FFFF:0008 is FFFF8h; its second half lies past 1 MiB
    for (int i = 0; i < 8; ++i) EXPECT_EQ(At(0x30100 + uint32_t(i)), 0xB0 + i);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(At(0x30108 + uint32_t(i)), (a20 ? 0xD0 : 0xC0) + i) << i;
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
