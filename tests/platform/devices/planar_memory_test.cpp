// Planar display memory: every register path byte by byte, and the bulk paths against
// the one-byte-at-a-time path in many register states.
#include "platform/devices/planar_memory.h"

#include <random>

#include "platform/devices/video_system.h"
#include "platform/memory/string_ops.h"
#include "tests/support/video_fixture.h"

namespace vt {
namespace {

constexpr uint32_t kA000 = PlanarMemory::kBase;

class PlanarTest : public ::testing::Test {
 protected:
  void SetUp() override { Int10(*m, 0x0012); }
  void Gc(uint8_t index, uint8_t value) { m->io().OutWord(0x3CE, uint16_t(value << 8 | index)); }
  void MapMask(uint8_t value) { m->io().OutWord(0x3C4, uint16_t(value << 8 | 0x02)); }
  // Puts one byte into each plane at `offset` directly.
  void Seed(uint32_t offset, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
    const uint8_t v[4] = {p0, p1, p2, p3};
    for (int p = 0; p < 4; ++p) planes.plane(p)[offset] = v[p];
  }
  void ExpectPlanes(uint32_t offset, uint8_t p0, uint8_t p1, uint8_t p2, uint8_t p3) {
    EXPECT_EQ(planes.plane(0)[offset], p0);
    EXPECT_EQ(planes.plane(1)[offset], p1);
    EXPECT_EQ(planes.plane(2)[offset], p2);
    EXPECT_EQ(planes.plane(3)[offset], p3);
  }

  std::unique_ptr<Machine> m = VideoMachine();
  PlanarMemory& planes = *m->video().active().planes();
  MemoryBus& bus = m->bus();
};

TEST_F(PlanarTest, WriteMode0SetResetFillsEveryPlaneWhateverTheCpuWrites) {
  Gc(0, 0x05);  // colour 5: planes 0 and 2
  Gc(1, 0x0F);
  uint16_t di = 0;
  RepStos(bus, 0xA000, di, 0x1234, 19200, 2);
  for (uint32_t at : {0u, 1u, 38399u}) ExpectPlanes(at, 0xFF, 0x00, 0xFF, 0x00);
  ExpectPlanes(38400, 0, 0, 0, 0);
}

TEST_F(PlanarTest, WriteMode0RotatesCombinesWithTheLatchesAndMasks) {
  Seed(10, 0xF0, 0xF0, 0xF0, 0xF0);
  bus.Read8(kA000 + 10);  // latches F0h
  Gc(3, 0x08 | 4);        // AND, rotate right by 4
  Gc(8, 0x3C);            // bit mask
  Gc(1, 0x02);            // plane 1 from set/reset (0)
  MapMask(0x07);          // plane 3 stays
  bus.Write8(kA000 + 10, 0x5A);  // rotated: A5h
  // plane 0: (A5 & F0) = A0; masked with 3C over latch F0: (A0&3C)|(F0&C3) = 20|C0 = E0
  // plane 1: (00 & F0) = 00 -> (00&3C)|(F0&C3) = C0
  ExpectPlanes(10, 0xE0, 0xC0, 0xE0, 0xF0);
  // OR and XOR with no rotation, full mask.
  Gc(3, 0x10);
  Gc(8, 0xFF);
  Gc(1, 0x00);
  MapMask(0x0F);
  bus.Write8(kA000 + 10, 0x0F);
  ExpectPlanes(10, 0xFF, 0xFF, 0xFF, 0xFF);
  Gc(3, 0x18);
  bus.Write8(kA000 + 10, 0x0F);
  ExpectPlanes(10, 0xFF, 0xFF, 0xFF, 0xFF);  // the latches still hold F0h
}

TEST_F(PlanarTest, ReadMode0ReadsTheSelectedPlaneAndEveryReadLoadsAllFourLatches) {
  Seed(200, 0x11, 0x22, 0x33, 0x44);
  Gc(4, 2);
  EXPECT_EQ(bus.Read8(kA000 + 200), 0x33);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(planes.latch(p), 0x11 * (p + 1));
  uint8_t out[2];
  Seed(201, 0x55, 0x66, 0x77, 0x88);
  CopyToHost(bus, FarPtr{200, 0xA000}, out, 2);
  EXPECT_EQ(out[0], 0x33);
  EXPECT_EQ(out[1], 0x77);
  EXPECT_EQ(planes.latch(3), 0x88);  // loaded by the last byte read
}

TEST_F(PlanarTest, WriteMode1CopiesTheLatchesScreenToScreen) {
  for (uint32_t i = 0; i < 100; ++i) Seed(i, uint8_t(i), uint8_t(i + 1), uint8_t(i + 2), uint8_t(i + 3));
  Gc(5, 0x01);
  MapMask(0x0B);  // plane 2 kept
  uint16_t si = 0, di = 1000;
  RepMovs(bus, 0xA000, si, 0xA000, di, 50, 2);
  for (uint32_t i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    ExpectPlanes(1000 + i, uint8_t(i), uint8_t(i + 1), 0, uint8_t(i + 3));
  }
}

TEST_F(PlanarTest, WriteMode2SpreadsTheCpuColourAcrossPlanesUnderTheBitMask) {
  Seed(5, 0xAA, 0xAA, 0xAA, 0xAA);
  bus.Read8(kA000 + 5);
  Gc(5, 0x02);
  Gc(8, 0x0F);
  bus.Write8(kA000 + 5, 0x09);  // colour 9: planes 0 and 3
  ExpectPlanes(5, 0xAF, 0xA0, 0xA0, 0xAF);
}

TEST_F(PlanarTest, WriteMode3MasksTheSetResetColourWithTheRotatedCpuByte) {
  Seed(6, 0x00, 0xFF, 0x00, 0xFF);
  bus.Read8(kA000 + 6);
  Gc(5, 0x03);
  Gc(0, 0x06);   // colour 6: planes 1 and 2
  Gc(3, 0x01);   // rotate right by 1
  Gc(8, 0xF0);
  bus.Write8(kA000 + 6, 0x3C);  // rotated 1Eh, & F0h -> 10h
  ExpectPlanes(6, 0x00, 0xFF, 0x10, 0xEF);
}

TEST_F(PlanarTest, ReadMode1ComparesColoursAndSkipsDontCarePlanes) {
  Seed(7, 0b11110000, 0b11001100, 0b10101010, 0b00000000);
  Gc(5, 0x08);
  Gc(2, 0x03);  // colour 3: planes 0 and 1 set, 2 and 3 clear
  Gc(7, 0x0F);
  EXPECT_EQ(bus.Read8(kA000 + 7), 0b01000000);
  Gc(7, 0x03);  // only planes 0 and 1 count
  EXPECT_EQ(bus.Read8(kA000 + 7), 0b11000000);
}

TEST_F(PlanarTest, RegistersReadBackOnAVga) {
  Gc(5, 0x10);
  m->io().Out(0x3CE, 5);
  EXPECT_EQ(m->io().In(0x3CF), 0x10);
  MapMask(0x03);
  m->io().Out(0x3C4, 2);
  EXPECT_EQ(m->io().In(0x3C5), 0x03);
}

TEST(PlanarEgaTest, RegistersAreWriteOnly) {
  auto ega = VideoMachine(DisplayAdapter::kEga, DisplayMonitor::kEnhanced);
  ega->io().OutWord(0x3CE, 0x1005);
  EXPECT_EQ(ega->io().In(0x3CF), 0xFF);
  EXPECT_EQ(ega->video().active().planes()->gc(5), 0x10);
}

// Bulk runs against the byte path, in random register states.
TEST(PlanarBulkTest, EveryBulkPathEqualsByteByByteAccess) {
  std::mt19937 rng(1234);
  auto byte = [&] { return uint8_t(rng()); };
  for (int round = 0; round < 400; ++round) {
    PlanarMemory fast(true), slow(true);
    for (int p = 0; p < 4; ++p)
      for (uint32_t i = 0; i < 4096; ++i) fast.plane(p)[i] = slow.plane(p)[i] = byte();
    const uint8_t regs[] = {PlanarMemory::kSetReset, PlanarMemory::kEnableSetReset, PlanarMemory::kColorCompare,
                            PlanarMemory::kDataRotate, PlanarMemory::kReadMapSelect, PlanarMemory::kMode,
                            PlanarMemory::kColorDontCare, PlanarMemory::kBitMask};
    for (uint8_t r : regs) {
      uint8_t v = byte();
      if (r == PlanarMemory::kMode) v &= 0x0B;
      if (round % 4 == 0 && r == PlanarMemory::kBitMask) v = 0xFF;
      if (round % 4 == 0 && r == PlanarMemory::kDataRotate) v = 0;
      fast.SetGc(r, v);
      slow.SetGc(r, v);
    }
    const uint8_t map = byte() & 0x0F;
    fast.SetSeq(2, map);
    slow.SetSeq(2, map);
    const uint32_t latch_at = rng() % 4096;
    fast.Read8(kA000 + latch_at);
    slow.Read8(kA000 + latch_at);
    const unsigned width = 1u << (rng() % 3);
    const uint32_t count = 1 + rng() % 300;
    const uint32_t a = rng() % 1500, b = rng() % 1500;
    std::vector<uint8_t> host(count * width), host_fast(count * width), host_slow(count * width);
    for (auto& h : host) h = byte();
    SCOPED_TRACE(round);
    switch (round % 4) {
      case 0:
      case 1: {
        const uint32_t value = rng();
        fast.Fill(kA000 + a, value, count, width);
        slow.DeviceWindow::Fill(kA000 + a, value, count, width);
        fast.WriteFrom(kA000 + b, host.data(), count * width);
        slow.DeviceWindow::WriteFrom(kA000 + b, host.data(), count * width);
        break;
      }
      case 2:
        fast.Move(kA000 + a, kA000 + b, count * width);
        slow.DeviceWindow::Move(kA000 + a, kA000 + b, count * width);
        break;
      default:
        fast.ReadInto(kA000 + a, host_fast.data(), count * width);
        slow.DeviceWindow::ReadInto(kA000 + a, host_slow.data(), count * width);
        EXPECT_EQ(host_fast, host_slow);
        EXPECT_EQ(fast.ReadRun(kA000 + b, count * width, width), slow.DeviceWindow::ReadRun(kA000 + b, count * width, width));
    }
    for (int p = 0; p < 4; ++p) {
      ASSERT_EQ(0, std::memcmp(fast.plane(p), slow.plane(p), 4096)) << "plane " << p;
      EXPECT_EQ(fast.latch(p), slow.latch(p));
    }
  }
}

// 16- and 32-bit stores whose byte lanes differ (FAFAh widened to 32 bits: FA FA 00 00)
// in every write mode, logic function and set/reset state, from odd offsets and with
// runs that end inside a pattern, against the byte path.
TEST(PlanarBulkTest, FillsWithUnequalByteLanesEqualByteByByteStoresInEveryRegisterState) {
  std::mt19937 rng(99);
  int states = 0;
  for (uint8_t mode = 0; mode < 4; ++mode) {
    for (uint8_t function = 0; function < 4; ++function) {
      for (uint8_t enable : {0x00, 0x05, 0x0F}) {
        for (unsigned width : {2u, 4u}) {
          PlanarMemory fast(true), slow(true);
          for (int p = 0; p < 4; ++p)
            for (uint32_t i = 0; i < 512; ++i) fast.plane(p)[i] = slow.plane(p)[i] = uint8_t(rng());
          const uint8_t regs[][2] = {{PlanarMemory::kMode, mode},
                                     {PlanarMemory::kDataRotate, uint8_t(function << 3 | (states % 3))},
                                     {PlanarMemory::kEnableSetReset, enable},
                                     {PlanarMemory::kSetReset, 0x0A},
                                     {PlanarMemory::kBitMask, uint8_t(states % 2 ? 0xFF : 0x5C)}};
          for (const auto& r : regs) {
            fast.SetGc(r[0], r[1]);
            slow.SetGc(r[0], r[1]);
          }
          fast.SetSeq(PlanarMemory::kSeqMapMask, 0x0D);
          slow.SetSeq(PlanarMemory::kSeqMapMask, 0x0D);
          fast.Read8(kA000 + 300);  // latches that differ from plane to plane
          slow.Read8(kA000 + 300);
          const uint32_t value = width == 2 ? 0x12FA : 0x0000FAFA;
          const uint32_t at = 1 + uint32_t(states % 7), count = 37 + uint32_t(states % 5);
          fast.Fill(kA000 + at, value, count, width);
          slow.DeviceWindow::Fill(kA000 + at, value, count, width);
          SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << " function " << int(function) << " enable "
                                            << int(enable) << " width " << width);
          for (int p = 0; p < 4; ++p) ASSERT_EQ(0, std::memcmp(fast.plane(p), slow.plane(p), 512)) << "plane " << p;
          ++states;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vt
