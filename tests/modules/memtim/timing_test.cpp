// Ranges walked in chunks, the XMS lock table, rates, and the kernels' errors and
// returns from protected mode.
#include "platform/bios/bios_data_area.h"
#include "platform/cpu/native_protected_mode.h"
#include "platform/devices/cmos.h"
#include "platform/devices/pic.h"
#include "platform/devices/system_control_port.h"
#include "tests/modules/memtim/memtim_fixture.h"

namespace vt::memtim {
namespace {

class TimingTest : public MemtimFixture {
 protected:
  // A lock table in a block of conventional memory, as the shell would lend it.
  FarPtr LendLockTable(uint16_t entries) {
    const uint16_t seg = machine().mcb().Allocate(uint16_t((entries * 8 + 15) / 16), machine().psp()).value;
    return FarPtr{0, seg};
  }
  uint32_t TimeExtended(uint16_t width, bool read) {
    resetRWRanges();
    uint64_t rate = 0;
    return TGTimeMemory(1, width, read ? 1 : 0, &rate);
  }
};

TEST_F(TimingTest, ExtendedRangesAreWalkedIn256BlockKernelCalls) {
  const struct {
    const char* what;
    uint32_t ramdisk_kb;
    bool boot_record_readable;
    bool read;
    uint32_t blocks;
    int calls;
  } cases[] = {
      {"read range", 0, true, true, 2047, 8},
      {"write range", 0, true, false, 2047, 8},
      {"write range above the RAM disk", 256, true, false, 1983, 8},
      {"write forbidden: boot record unreadable", 256, false, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(EightMegabytes(c.ramdisk_kb, c.boot_record_readable));
    Memtype_init();
    CountModeSwitches();
    g().BlocksTimed = 12345;
    EXPECT_EQ(TimeExtended(2, c.read), 0u);
    EXPECT_EQ(+g().BlocksTimed, c.blocks);
    EXPECT_EQ(switches, c.calls);
  }
}

TEST_F(TimingTest, LockTableTakesAllXmsMemoryClippedToTheReadRange) {
  MachineProfile p = EightMegabytes();
  p.xms = true;
  Start(p);
  Memtype_init();
  resetRWRanges();
  const FarPtr lent = LendLockTable(32);
  const uint16_t loaded = XMS_loadlocktable(LockTable(lent, 32));
  ASSERT_EQ(loaded, 1);  // one block took all free memory; the next allocation fails
  const XMSLockEntry& e = *LockTable(lent, 1);
  EXPECT_EQ(+e.Base, 0x110000u);
  EXPECT_EQ(+e.SizeKB, 8124);  // 8128 KB less what lies above 8FF000h
  uint16_t total = 0, largest = 0, hma = 0;
  XMS_QUERYFREE(&total, &largest, &hma);
  EXPECT_EQ(total, 0);

  CountModeSwitches();
  TimeReq& req = g().Req;
  req.Flags = 2;
  req.Advance = 1;
  req.Method = 1;
  EXPECT_EQ(DoXMSWriteTests(req, LockTable(lent, loaded), loaded), 0u);
  EXPECT_EQ(+g().BlocksTimed, 2031u);
  EXPECT_EQ(switches, 8);
  EXPECT_EQ(machine().memory().Read<uint16_t>(0x110000u), 0xFAFA);

  EXPECT_EQ(XMS_unloadlocktable(LockTable(lent, loaded), loaded), 0);
  XMS_QUERYFREE(&total, &largest, &hma);
  EXPECT_EQ(total, 8128);
}

TEST_F(TimingTest, RatesFromTimerCounts) {
  const struct {
    uint64_t sum;
    uint32_t blocks;
    uint64_t rate;
  } cases[] = {
      {16000, 16, 4773},               // 16 blocks of 1000 counts
      {0, 2047, 0},                    // too short to resolve
      {2, 14, 33412887},               // far above 65535 KB/s: no wrap
      {1, 65535, 312816228970u},       // above 32 bits, whole
  };
  for (const auto& c : cases) EXPECT_EQ(averagetimings(c.sum, c.blocks), c.rate) << c.sum << "/" << c.blocks;

  uint16_t timings[kTimings] = {0, 3, 0xFFFF, 5, 0, 7};
  EXPECT_EQ(sumtimings(timings, 6), 15u);  // zeros are measurements; FFFFh blocks are left out
  EXPECT_EQ(sumtimings(timings, 3), 3u);
}

TEST_F(TimingTest, HostMemoryTimedOnTheRealClockResolves) {
  Start(EightMegabytes(), true, true);
  Memtype_init();
  uint64_t rate = 0;
  resetRWRanges();
  ASSERT_EQ(TGTimeMemory(1, 2, 1, &rate), 0u);
  EXPECT_GT(rate, 0u);
  EXPECT_EQ(+g().TooShort, 0);
  EXPECT_EQ(+g().BlocksTimed, 2047u);
}

TEST_F(TimingTest, KernelErrors) {
  const struct {
    const char* what;
    uint32_t linear;
    uint16_t flags;
    bool virtual_8086;
    const char* fault;
    uint32_t fault_at;
    uint16_t code;
    int switches;
  } cases[] = {
      {"unaligned address", 0x100800, 3, false, nullptr, 0, 1, 0},
      {"no width bit", 0x100000, 1, false, nullptr, 0, 1, 1},
      {"memory manager", 0x100000, 3, true, nullptr, 0, 3, 0},
      {"BIOS switch refused", 0x100000, 3, false, "bios.pm_switch", 1, 3, 1},
      {"parity check in the second block", 0x100000, 3, false, "memory.parity", 2, 2, 1},
      {"exception storing the first time", 0x100000, 3, false, "pm.exception", 2, 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MachineProfile p = EightMegabytes();
    p.virtual_8086 = c.virtual_8086;
    if (c.fault) p.faults.push_back(FaultSpec{c.fault, c.fault_at});
    Start(p);
    Memtype_init();
    CountModeSwitches();
    std::fill(std::begin(g().nTimings), std::end(g().nTimings), 0);
    EXPECT_EQ(timemem(c.linear, 4, g().nTimings, c.flags, 0), c.code);
    EXPECT_EQ(switches, c.switches);
    EXPECT_FALSE(machine().protected_mode().protected_mode());
    EXPECT_TRUE(machine().InterruptsEnabled());
    if (c.code == 2) {
      // The block read when the check latched is left out; the run goes on.
      EXPECT_EQ(+g().nTimings[0], 0);
      EXPECT_EQ(+g().nTimings[1], 0xFFFF);
      EXPECT_EQ(+g().nTimings[3], 0);
      EXPECT_EQ(machine().io().In(0x61) & 0xC0, 0);  // latch cleared by the kernel
    }
  }
}

TEST_F(TimingTest, ExtendedTestsOnEightBitProcessorsAndUnderAMemoryManager) {
  MachineProfile p = EightMegabytes();
  p.processor = "8088";
  Start(p);
  Memtype_init();
  EXPECT_EQ(TimeExtended(2, true), StringOf(kNoExtendedMemory));
  EXPECT_EQ(TimeExtended(8, true), StringOf(kNeeds386));
  p.processor = "80486";
  p.virtual_8086 = true;
  Start(p);
  Memtype_init();
  EXPECT_EQ(TimeExtended(4, false), StringOf(44));
}

TEST_F(TimingTest, ReturnsLeaveTheMachineAsTheyFoundIt) {
  const struct {
    const char* processor;
    bool fast_build;
    uint8_t gate_type;
    bool fast_return;
  } cases[] = {
      {"80486", false, 0x87, false},
      {"80486", true, 0x8F, true},
      {"80286", true, 0x87, false},
  };
  for (const auto& c : cases) {
    for (bool a20 : {false, true}) {
      SCOPED_TRACE(std::string(c.processor) + (c.fast_build ? " fast build" : " reset build") + (a20 ? " A20 on" : ""));
      MachineProfile p = EightMegabytes();
      p.processor = c.processor;
      Start(p, c.fast_build);
      Memtype_init();
      EXPECT_EQ(+g().Gates[31].Type, c.gate_type);
      machine().memory().SetA20(a20);
      machine().io().Out(0x21, 0x5B);
      EXPECT_EQ(timemem(0x200000, 3, g().nTimings, 5, 0), 0);
      EXPECT_FALSE(machine().protected_mode().protected_mode());
      EXPECT_EQ(machine().memory().a20(), a20);
      EXPECT_EQ(machine().cmos().Read(0x0F), 0);
      EXPECT_TRUE(machine().cmos().nmi_enabled());
      // Both returns leave the controllers at the real-mode bases: the reset through the
      // BIOS, the fast return by programming them itself (it restores the speaker's
      // timer too).
      EXPECT_EQ(machine().pic().master_base(), 0x08);
      EXPECT_EQ(machine().io().In(0x21), 0x5B);
      EXPECT_EQ(machine().system_control_port().speaker_data(), c.fast_return);
    }
  }
}

TEST_F(TimingTest, ConventionalBlocksFollowOneAnotherAndWrapInTheirSegment) {
  Start(MachineProfile{});
  MachineMemory& mem = machine().memory();
  for (uint16_t start : {uint16_t(0x0000), uint16_t(0x0010)}) {
    SCOPED_TRACE(start);
    std::memset(mem.Span(0x50000, 0x10000), 0, 0x10000);
    mem.Write<uint8_t>(0x60000, 0x11);
    EXPECT_EQ(conv_timemem(FarPtr{start, 0x5000}, 16, g().nTimings, 4, 0xFAFA), 0);
    const uint8_t* seg = mem.Span(0x50000, 0x10000);
    EXPECT_TRUE(std::all_of(seg, seg + 0x10000, [](uint8_t b) { return b == 0xFA; }));
    EXPECT_EQ(mem.Read<uint8_t>(0x60000), 0x11);
  }
  EXPECT_EQ(conv_timemem(FarPtr{0, 0x5000}, 16, g().nTimings, 1, 0), 1);
}

}  // namespace
}  // namespace vt::memtim
