// The period cost of memory and port work: cycles of a few string instructions, port
// accesses and block moves worked out by hand from the timing table, and what a
// period machine's clock does when host code makes them (nothing on the other clocks).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/cpu/descriptor.h"
#include "platform/devices/video_adapter.h"
#include "platform/machine.h"
#include "platform/memory/host_string.h"
#include "platform/memory/string_ops.h"
#include "platform/runtime/program.h"
#include "platform/time/period_memory.h"
#include "platform/time/period_ports.h"
#include "platform/xms/xms_driver.h"

namespace vt {
namespace {

constexpr auto kRam = MemoryRegion::kConventional;
constexpr auto kVideo = MemoryRegion::kVideo;
constexpr auto kRom = MemoryRegion::kRom;
constexpr auto kExtended = MemoryRegion::kExtended;

TEST(PeriodMemoryTest, StringInstructionsCostTheirTimingPlusWaitsNarrowBusesAndRefresh) {
  struct Case {
    const char* what;
    ProcessorModel::Kind model;
    uint32_t hz;
    AdapterKind video;
    StringOp op;
    unsigned width;
    uint64_t count;
    MemoryRegion source, destination;
    uint64_t cycles;
  };
  const Case cases[] = {
      // 9 + 13 * 4096 = 53257, refresh 53257 * 4 / 72 (18 PIT clocks at 4.77 MHz) = 2958.
      {"8088 rep lodsb, RAM", ProcessorModel::k8088, 4772727, AdapterKind::kCga, StringOp::kLods, 1, 4096, kRam, kRam,
       56215},
      // A word on the byte bus is two CGA transfers of 4 waits each plus a second bus
      // cycle of 4: 10 + 8 + 4 = 22 per word; 9 + 2200 = 2209, refresh 2209 / 18 = 122.
      {"8088 rep stosw, CGA", ProcessorModel::k8088, 4772727, AdapterKind::kCga, StringOp::kStos, 2, 100, kRam,
       kVideo, 2331},
      // The 8086's word bus: one transfer; the refresh's share at 8 MHz is 4 of 120.7.
      {"8086 rep stosw, RAM", ProcessorModel::k8086, 8000000, AdapterKind::kCga, StringOp::kStos, 2, 100, kRam, kRam,
       1042},
      // 4 per word, the RAM's wait, and two 8-bit AT bus transfers to the EGA of 6 + 2
      // bus clocks each (6 waits past the 2-clock cycle) plus the second cycle: 4 + 1 +
      // 14 = 19; no refresh share on the AT.
      {"80286 rep movsw, RAM to EGA", ProcessorModel::k80286, 8000000, AdapterKind::kEga, StringOp::kMovs, 2, 1000,
       kRam, kVideo, 5 + 19 * 1000},
      // The AT bus at 25 / 3 MHz: a 16-bit VGA transfer is 3 + 2 bus clocks = 15
      // processor clocks, 13 waits; a doubleword is two: 5 + 2 * 13 + 2 = 33.
      {"80386 rep stosd, VGA", ProcessorModel::k80386, 25000000, AdapterKind::kVga, StringOp::kStos, 4, 1000, kRam,
       kVideo, 5 + 33 * 1000},
      // The 486 board runs its BIOS from RAM: 4 + 1 wait.
      {"80486 rep lodsb, ROM", ProcessorModel::k80486, 33000000, AdapterKind::kVga, StringOp::kLods, 1, 1000, kRom,
       kRam, 7 + 5 * 1000},
      // The XT's ROM has no waits; a word from it on the byte bus costs the second cycle.
      {"8088 rep lodsw, ROM", ProcessorModel::k8088, 4772727, AdapterKind::kMda, StringOp::kLods, 2, 100, kRom, kRam,
       9 + 1700 + 1709ull * 4 * 1193182 / (18ull * 4772727)},
  };
  for (const Case& c : cases) {
    const PeriodMemory model(ProcessorModel(c.model), c.hz, c.video);
    EXPECT_EQ(model.StringCycles(c.op, c.width, c.count, c.source, c.destination), c.cycles) << c.what;
  }
}

TEST(PeriodMemoryTest, PortsAndBlockMovesCostTheirBusCyclesAndSetUp) {
  const PeriodMemory xt(ProcessorModel(ProcessorModel::k8088), 4772727, AdapterKind::kCga);
  const PeriodMemory at(ProcessorModel(ProcessorModel::k80286), 8000000, AdapterKind::kEga);
  const PeriodMemory pc486(ProcessorModel(ProcessorModel::k80486), 33000000, AdapterKind::kVga);
  // OUT DX,AL 8 with the XT's 5-clock I/O cycle (1 wait).
  EXPECT_EQ(xt.PortCycles(true, 1), 9u);
  // OUT DX,AX 3 and two 8-bit transfers of 6 clocks: 3 + 2 * 4 + 2.
  EXPECT_EQ(at.PortCycles(true, 2), 13u);
  // IN AL,DX 14 and one 8-bit transfer of 6 bus clocks at 33 / 4 MHz: 14 + 24 - 2.
  EXPECT_EQ(pc486.PortCycles(false, 1), 36u);
  // INT 15h 87h of 1 KB on the AT: 512 words at 4 + 1 + 1, 5 to set up the move, 1000
  // clocks of BIOS code and 300 us (2400 clocks) of the keyboard controller and reset.
  EXPECT_EQ(at.BlockMoveCycles(BlockMover::kBiosInt15, 1024, kExtended, kRam), 5u + 512 * 6 + 1000 + 2400);
  // The XMS driver on the 486: 256 doublewords at 3 + 1 + 1, 12 to set up, 400 clocks.
  EXPECT_EQ(pc486.BlockMoveCycles(BlockMover::kXmsDriver, 1024, kExtended, kRam), 12u + 256 * 5 + 400);
}

TEST(PeriodMemoryTest, RegionsFollowTheMemoryMap) {
  EXPECT_EQ(PeriodMemory::RegionOf(0x9FFFF), kRam);
  EXPECT_EQ(PeriodMemory::RegionOf(0xA0000), kVideo);
  EXPECT_EQ(PeriodMemory::RegionOf(0xBFFFF), kVideo);
  EXPECT_EQ(PeriodMemory::RegionOf(0xC0000), kRom);
  EXPECT_EQ(PeriodMemory::RegionOf(0xFFFFF), kRom);
  EXPECT_EQ(PeriodMemory::RegionOf(0x100000), kExtended);
}

std::unique_ptr<Machine> MachineOf(const std::string& clock, const std::string& processor = "8088",
                                   const std::string& memory = "extended_kb = 0\nxms = false\n") {
  std::string error;
  const auto profile = ParseMachineProfile("[machine]\nprocessor = \"" + processor + "\"\ndisplay = \"cga\"\n" +
                                               memory + "clock = \"" + clock + "\"\n",
                                           &error);
  EXPECT_TRUE(profile) << error;
  return Machine::Create(*profile);
}

// The same bulk work every time: RAM reads, a text screen copy, a host span filled, a
// port written; returns how far the clock moved.
uint64_t ClockAfterBulkWork(Machine& m) {
  m.AdvanceToTickBoundary();
  const uint64_t start = m.clock().PitCounts();
  MemoryBus& bus = m.bus();
  uint16_t si = 0, di = 0;
  RepLods(bus, 0x1000, si, 4096, 1);
  si = 0;
  RepMovs(bus, 0x1000, si, 0xB800, di, 2000, 2);
  HostRepStos(bus, m.memory().Span(0x20000, 4096), 4096, 1, 0xFAFA);
  TimedOut(m, 0x43, 0x00);
  return m.clock().PitCounts() - start;
}

TEST(PeriodMemoryTest, BulkWorkMovesThePeriodClockByItsCyclesAndNoOtherClock) {
  uint64_t moved[2];
  for (uint64_t& counts : moved) {
    rt::ProgramContext program(16, MachineOf("period"));
    counts = ClockAfterBulkWork(program.machine());
  }
  // Cycles, each with the XT refresh share (cycles * 4 * 1193182 / (18 * 4772727)):
  // rep lodsb 9 + 13 * 4096 = 53257 -> 56215; rep movsw RAM to CGA 9 + 2000 * (17 + 4
  // + 12) = 66009 -> 69676; rep stosb 9 + 10 * 4096 = 40969 -> 43245; OUT 9. In all
  // 169145 clocks = 42285 PIT counts at 4.77 MHz (the fractions carried between them).
  EXPECT_EQ(moved[0], 169145ull * MachineClock::kPitHz / 4772727);
  EXPECT_EQ(moved[1], moved[0]);
  {
    rt::ProgramContext program(16, MachineOf("virtual"));
    EXPECT_EQ(ClockAfterBulkWork(program.machine()), 0u);
  }
  rt::ProgramContext program(16, MachineOf("real"));
  Machine& m = program.machine();
  MemoryBus& bus = m.bus();
  EXPECT_FALSE(bus.ChargesPeriod());
  // The real clock runs on by itself; the work is still done, with nothing charged.
  uint16_t di = 0;
  RepStos(bus, 0x1000, di, 0x55, 16, 1);
  EXPECT_EQ(m.memory().Read<uint8_t>(FarPtr{15, 0x1000}), 0x55);
}

TEST(PeriodMemoryTest, BlockMovesOfTheBiosAndTheXmsDriverChargeTheirCost) {
  {
    rt::ProgramContext program(16, MachineOf("period", "80286", "extended_kb = 384\nxms = false\n"));
    Machine& m = program.machine();
    MachineMemory& mem = m.memory();
    const uint32_t table = 0x9000;
    std::memset(mem.Span(table, 48), 0, 48);
    for (auto [index, base] : {std::pair{2, 0x110000u}, std::pair{3, 0x8000u}}) {
      cpu::SegmentDescriptor d{};
      d.limit = 0xFFFF;
      d.set_base(base);
      d.access = 0x93;
      mem.Write(table + 8 * index, d);
    }
    m.AdvanceToTickBoundary();
    const uint64_t start = m.clock().PitCounts();
    Regs r;
    r.es = 0x0900;
    r.si = 0;
    r.set_ah(0x87);
    r.cx = 512;
    m.Int(0x15, r);
    ASSERT_FALSE(r.carry());
    // 5 + 512 * 6 + 1000 + 2400 = 6477 clocks at 8 MHz.
    EXPECT_EQ(m.clock().PitCounts() - start, 6477ull * MachineClock::kPitHz / 8000000);
  }
  rt::ProgramContext program(16, MachineOf("period", "80486", "extended_kb = 1024\nxms = true\n"));
  Machine& m = program.machine();
  ASSERT_TRUE(m.xms());
  // Function 0Bh, 1 KB from 2000:0000 to 3000:0000 (handle 0: real-mode addresses).
  const FarPtr record{0, 0x0900};
  m.memory().Write<uint32_t>(record, 1024);
  m.memory().Write<uint16_t>(record + 4, 0);
  m.memory().Write<uint32_t>(record + 6, 0x20000000);
  m.memory().Write<uint16_t>(record + 10, 0);
  m.memory().Write<uint32_t>(record + 12, 0x30000000);
  m.AdvanceToTickBoundary();
  const uint64_t start = m.clock().PitCounts();
  Regs r;
  r.set_ah(0x0B);
  r.ds = record.seg;
  r.si = record.off;
  m.code().FarCall<InterruptHandler>(XmsDriver::kEntry, r);
  ASSERT_EQ(r.ax, 1);
  // 12 + 256 doublewords at 3 + 1 + 1, 400 clocks of the driver: 1692 at 33 MHz.
  EXPECT_EQ(m.clock().PitCounts() - start, 1692ull * MachineClock::kPitHz / 33000000);
}

}  // namespace
}  // namespace vt
