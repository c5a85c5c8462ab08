// The XMS driver through the module's layer: handles, blocks, moves, the HMA, the A20
// gate and upper memory blocks, with the driver's error codes.
#include <functional>

#include "tests/modules/memtim/memtim_fixture.h"

namespace vt::memtim {
namespace {

class XmsTest : public MemtimFixture {
 protected:
  void StartXms(MachineProfile p = EightMegabytes()) {
    p.xms = true;
    Start(p);
    ASSERT_EQ(XMS_PRESENT(), 0);
  }
};

TEST_F(XmsTest, FreeHandleCounts) {
  const struct {
    uint16_t handles, free_handles, counted, free_counted;
  } cases[] = {{32, 31, 31, 31}, {32, 1, 0, 1}, {32, 32, 32, 32}, {8, 0, 0, 0}};
  for (const auto& c : cases) {
    MachineProfile p = EightMegabytes();
    p.xms_handles = c.handles;
    p.xms_free_handles = c.free_handles;
    StartXms(p);
    uint16_t n = 99;
    EXPECT_EQ(XMS_NUMHANDLES(&n), c.counted) << c.free_handles;
    EXPECT_EQ(n, c.counted);
    EXPECT_EQ(XMS_GETFREEHANDLES(&n), c.free_counted) << c.free_handles;
  }
  MachineProfile p = EightMegabytes();
  Start(p);
  EXPECT_EQ(XMS_PRESENT(), 1);
}

TEST_F(XmsTest, BlocksAreAllocatedLockedAndFreed) {
  StartXms();
  uint16_t a = 0, b = 0;
  ASSERT_EQ(XMS_ALLOCEXTMEM(64, &a), 0);
  ASSERT_EQ(XMS_ALLOCEXTMEM(128, &b), 0);
  EXPECT_EQ(XMS_LOCK(a), 0x110000u);
  EXPECT_EQ(XMS_LOCK(b), 0x120000u);
  EXPECT_EQ(XMS_LOCK(b), 0x120000u);
  uint16_t locks = 0, free_handles = 0, kb = 0;
  ASSERT_EQ(XMS_GETHANDLEINFO(b, &locks, &free_handles, &kb), 0);
  EXPECT_EQ(locks, 2);
  EXPECT_EQ(free_handles, 30);
  EXPECT_EQ(kb, 128);

  const struct {
    const char* what;
    std::function<uint16_t()> call;
    uint8_t error;
  } steps[] = {
      {"free a locked block", [&] { return XMS_FREEEXTMEM(a); }, 0xAB},
      {"resize a locked block", [&] { return XMS_REALLOC(a, 32); }, 0xAB},
      {"unlock", [&] { return XMS_UNLOCK(a); }, 0},
      {"unlock again", [&] { return XMS_UNLOCK(a); }, 0xAA},
      {"free", [&] { return XMS_FREEEXTMEM(a); }, 0},
      {"free again", [&] { return XMS_FREEEXTMEM(a); }, 0xA2},
      {"more than there is", [&] { return XMS_ALLOCEXTMEM(9000, &a); }, 0xA0},
      {"lock an unknown handle", [] { return uint16_t(XMS_LOCK(77) == 0); }, 0xA2},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(s.call(), s.error ? 1 : 0) << s.what;
    if (s.error) {
      EXPECT_EQ(XMS_ERR(), s.error) << s.what;
    }
  }

  uint16_t total = 0, largest = 0, hma = 0;
  EXPECT_EQ(XMS_QUERYFREE(&total, &largest, &hma), 0);
  EXPECT_EQ(total, 8128 - 128);
  EXPECT_EQ(largest, 8128 - 192);  // the 64 KB freed below the locked block
  EXPECT_EQ(hma, 1);
}

TEST_F(XmsTest, AllHandlesAndAllMemoryInUse) {
  MachineProfile p = EightMegabytes();
  p.xms_handles = 2;
  StartXms(p);
  uint16_t a = 0, b = 0, c = 0;
  ASSERT_EQ(XMS_ALLOCEXTMEM(8128, &a), 0);
  uint16_t total = 1, largest = 1, hma = 0;
  EXPECT_EQ(XMS_QUERYFREE(&total, &largest, &hma), 0);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(largest, 0);
  EXPECT_EQ(XMS_ERR(), 0xA0);
  EXPECT_EQ(XMS_ALLOCEXTMEM(0, &b), 0);  // a block of no memory still takes a handle
  EXPECT_EQ(XMS_ALLOCEXTMEM(0, &c), 1);
  EXPECT_EQ(XMS_ERR(), 0xA1);
  EXPECT_EQ(XMS_largestfree(), 0);
}

TEST_F(XmsTest, MovesBetweenConventionalMemoryAndBlocks) {
  StartXms();
  MachineMemory& mem = machine().memory();
  uint16_t h = 0;
  ASSERT_EQ(XMS_ALLOCEXTMEM(4, &h), 0);
  const uint32_t base = XMS_LOCK(h);
  mem.Write<uint32_t>(0x7000, 0xCAFEF00D);
  struct Move {
    uint32_t length;
    uint16_t source_handle;
    uint32_t source_offset;
    uint16_t target_handle;
    uint32_t target_offset;
    uint16_t result;
    uint8_t error;
  } moves[] = {
      {4, 0, 0x07000000, h, 0x10, 0, 0},         // 0700:0000 into the block
      {3, 0, 0x07000000, h, 0, 1, 0xA7},         // odd length
      {8, h, 0x0FFC, 0, 0x07000000, 1, 0xA4},    // past the source block's end
      {8, h, 0, h, 4, 1, 0xA8},                  // onto a later part of itself
      {4, 9, 0, h, 0, 1, 0xA3},                  // unknown source handle
  };
  const uint32_t record = 0x6000;
  for (const Move& m : moves) {
    mem.Write<uint32_t>(record, m.length);
    mem.Write<uint16_t>(record + 4, m.source_handle);
    mem.Write<uint32_t>(record + 6, m.source_offset);
    mem.Write<uint16_t>(record + 10, m.target_handle);
    mem.Write<uint32_t>(record + 12, m.target_offset);
    EXPECT_EQ(XMS_MOVEMEM(FarPtr{0, 0x0600}), m.result) << int(m.error);
    if (m.error) {
      EXPECT_EQ(XMS_ERR(), m.error);
    }
  }
  EXPECT_EQ(mem.Read<uint32_t>(base + 0x10), 0xCAFEF00Du);
  // A block that grows where it cannot stays whole: its contents move with it.
  uint16_t next = 0;
  ASSERT_EQ(XMS_ALLOCEXTMEM(4, &next), 0);
  XMS_UNLOCK(h);
  ASSERT_EQ(XMS_REALLOC(h, 16), 0);
  const uint32_t moved = XMS_LOCK(h);
  EXPECT_NE(moved, base);
  EXPECT_EQ(mem.Read<uint32_t>(moved + 0x10), 0xCAFEF00Du);
}

TEST_F(XmsTest, HighMemoryAreaAndA20) {
  StartXms();
  uint16_t version = 0, revision = 0, hma = 0, state = 9;
  EXPECT_EQ(XMS_VERSION(&version, &revision, &hma), 0);
  EXPECT_EQ(version, 0x0300);
  EXPECT_EQ(hma, 1);
  EXPECT_EQ(XMS_ALLOCHMA(0xFFFF), 0);
  EXPECT_EQ(XMS_ALLOCHMA(0xFFFF), 1);
  EXPECT_EQ(XMS_ERR(), 0x91);
  EXPECT_EQ(XMS_FREEHMA(), 1);
  EXPECT_EQ(XMS_FREEHMA(), 0);

  machine().memory().SetA20(false);
  EXPECT_EQ(XMS_LOCALENABLEA20(), 0);
  EXPECT_EQ(XMS_QUERYA20(&state), 0);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(XMS_LOCALDISABLEA20(), 0);
  EXPECT_EQ(XMS_QUERYA20(&state), 0);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(XMS_GLOBALENABLEA20(), 0);
  EXPECT_EQ(XMS_LOCALDISABLEA20(), 1);  // still on for the global user
  EXPECT_EQ(XMS_ERR(), 0x94);
  EXPECT_EQ(XMS_GLOBALDISABLEA20(), 0);
  EXPECT_FALSE(machine().memory().a20());
}

TEST_F(XmsTest, UpperMemoryBlocks) {
  StartXms();
  uint16_t total = 0, largest = 0, segment = 0, size = 0;
  EXPECT_EQ(XMS_UMBAVAIL(&total, &largest), 1);
  EXPECT_EQ(XMS_ERR(), 0xB1);

  MachineProfile p = EightMegabytes();
  p.xms_umb_kb = 48;
  StartXms(p);
  ASSERT_EQ(XMS_ALLOCUMB(0x100, &segment, &size), 0);
  EXPECT_EQ(segment, 0xD000);
  EXPECT_EQ(XMS_UMBAVAIL(&total, &largest), 0);
  EXPECT_EQ(largest, 0xC00 - 0x100);
  EXPECT_EQ(total, 0xC00 - 0x100);
  EXPECT_EQ(XMS_ALLOCUMB(0xC00, &segment, &size), 1);
  EXPECT_EQ(XMS_ERR(), 0xB0);
  EXPECT_EQ(size, 0xB00);
  EXPECT_EQ(XMS_FREEUMB(0xD000), 0);
  EXPECT_EQ(XMS_FREEUMB(0xD000), 1);
  EXPECT_EQ(XMS_ERR(), 0xB2);
}

}  // namespace
}  // namespace vt::memtim
