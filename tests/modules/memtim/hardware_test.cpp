// The memory hardware of the machine: keyboard controller, port 61h and timer 2, INT 15h
// and the reset through the BIOS shutdown code, protected mode for native code.
#include "platform/bios/bios_data_area.h"
#include "platform/bios/bios_system.h"
#include "platform/bios/bios_timer.h"
#include "tests/memtim/memtim_fixture.h"

namespace vt::memtim {
namespace {

class HardwareTest : public MemtimFixture {
 protected:
  uint8_t In(uint16_t port) { return machine().io().In(port); }
  void Out(uint16_t port, uint8_t v) { machine().io().Out(port, v); }

  static inline int landings = 0;
  static void Landing() { ++landings; }
};

TEST_F(HardwareTest, CmosClockRegistersAreBcdOfTheTimeDosKeeps) {
  MachineProfile p;
  p.start_time = "19:47:58";
  Start(p);
  Regs dos;
  dos.set_ah(0x2C);
  machine().Int(0x21, dos);
  auto bcd = [](uint8_t v) { return uint8_t((v / 10) << 4 | v % 10); };
  const struct {
    uint8_t reg, value;
  } cases[] = {{0x04, bcd(dos.ch())}, {0x02, bcd(dos.cl())}, {0x00, bcd(dos.dh())}, {0x0B, 0x02}, {0x0D, 0x80}};
  EXPECT_EQ(dos.ch(), 19);
  for (const auto& c : cases) {
    Out(0x70, c.reg);
    EXPECT_EQ(In(0x71), c.value) << int(c.reg);
  }
  Out(0x70, 0x8D);  // bit 7: the non-maskable interrupt off
  EXPECT_FALSE(machine().cmos().nmi_enabled());
  EXPECT_EQ(In(0x71), 0x80);
}

TEST_F(HardwareTest, KeyboardControllerSwitchesTheA20GateAndReadsItBack) {
  Start(MachineProfile{});
  for (uint8_t port : {uint8_t(0xDD), uint8_t(0xDF), uint8_t(0xDD)}) {
    Out(0x64, 0xD1);
    Out(0x60, port);
    EXPECT_EQ(machine().memory().a20(), bool(port & 2));
    Out(0x64, 0xD0);
    ASSERT_TRUE(In(0x64) & 1);
    EXPECT_EQ(In(0x60) & 2, port & 2);
    EXPECT_FALSE(In(0x64) & 1);
  }
  // With the gate off, 1 MiB wraps to 0.
  EXPECT_EQ(machine().memory().Linear(FarPtr{0x10, 0xFFFF}), 0u);
}

TEST_F(HardwareTest, ResetPulseGoesThroughTheShutdownCode) {
  Start(MachineProfile{});
  landings = 0;
  machine().memory().Write<FarProc>(bda::kResetVector, machine().code().FarOf<ResetLandingFn>(Landing));
  for (uint8_t code : {uint8_t(0x05), uint8_t(0x0A)}) {
    Out(0x70, 0x8F);
    Out(0x71, code);
    Out(0x64, 0xFE);
  }
  EXPECT_EQ(landings, 2);
  Out(0x70, 0x8F);
  Out(0x71, 0x00);
  EXPECT_THROW(Out(0x64, 0xFE), bios_system::Rebooted);
}

TEST_F(HardwareTest, Port61LatchesChecksUntilTheirBitsAreWritten) {
  MachineProfile p;
  p.faults = {FaultSpec{"memory.parity", 2}, FaultSpec{"memory.channel_check", 3}};
  Start(p);
  EXPECT_EQ(In(0x61) & 0xC0, 0x00);
  EXPECT_EQ(In(0x61) & 0xC0, 0x80);
  EXPECT_EQ(In(0x61) & 0xC0, 0xC0);
  Out(0x61, 0x04);  // clears and disables the parity latch
  EXPECT_EQ(In(0x61) & 0xC0, 0x40);
  Out(0x61, 0x08);
  EXPECT_EQ(In(0x61) & 0xC0, 0x00);
}

TEST_F(HardwareTest, TimerTwoCountsOnlyWhileItsGateIsOpen) {
  Start(MachineProfile{});
  Out(0x43, 0xB6);  // channel 2, low then high byte, mode 3
  Out(0x42, 0x98);
  Out(0x42, 0x0A);
  Out(0x61, 0x00);
  const uint16_t held = machine().pit().Count(2);
  machine().AdvanceClock(100);
  EXPECT_EQ(machine().pit().Count(2), held);
  Out(0x61, 0x01);  // a rising gate restarts mode 3
  EXPECT_EQ(machine().pit().Count(2), 0x0A98);
  machine().AdvanceClock(100);
  EXPECT_EQ(machine().pit().Count(2), 0x0A98 - 200);
  EXPECT_TRUE(In(0x61) & 0x20);  // output high in the first half period
  machine().AdvanceClock(0x0A98 / 2);
  EXPECT_FALSE(In(0x61) & 0x20);
}

// Each capture of a count moves a virtual clock on by one clock-read step and delivers
// the timer interrupts due (once interrupts are allowed); reading out a latched count
// and the host's own look do not.
TEST_F(HardwareTest, TimerCapturesAreClockReads) {
  Start(MachineProfile{});
  constexpr uint64_t kStep = 40000;  // two captures pass a tick
  machine().SetVirtualStepPerRead(kStep);
  const MachineClock& clock = machine().clock();
  const uint64_t t0 = clock.PitCounts();
  auto read0 = [&] {
    Out(0x43, 0x00);
    const uint8_t low = In(0x40);
    return uint16_t(In(0x40) << 8 | low);
  };
  const uint16_t first = read0();
  EXPECT_EQ(clock.PitCounts(), t0 + kStep);
  EXPECT_EQ(first, machine().pit().Count(0));
  EXPECT_EQ(clock.PitCounts(), t0 + kStep);
  EXPECT_EQ(machine().pit().CountStep(0), 2u);  // mode 3: down by two per count
  const uint16_t second = read0();
  EXPECT_EQ(uint16_t(first - second), uint16_t(2 * kStep));
  Out(0x43, 0x00);
  Out(0x43, 0x00);  // a second latch before the read-out captures nothing
  EXPECT_EQ(clock.PitCounts(), t0 + 3 * kStep);
  In(0x40), In(0x40);
  In(0x40);  // unlatched: a capture of its own
  EXPECT_EQ(clock.PitCounts(), t0 + 4 * kStep);

  const uint64_t before = clock.PitCounts();
  const uint32_t ticks = bios_timer::ReadTickCount(machine());
  machine().DisableInterrupts();
  read0(), read0();
  EXPECT_EQ(bios_timer::ReadTickCount(machine()), ticks);
  machine().EnableInterrupts();
  const uint64_t due = (before + 2 * kStep) / MachineClock::kCountsPerTick - before / MachineClock::kCountsPerTick;
  EXPECT_GE(due, 1u);
  EXPECT_EQ(bios_timer::ReadTickCount(machine()), ticks + due);

  Out(0x43, 0x34);  // channel 0, low then high byte, mode 2
  EXPECT_EQ(machine().pit().CountStep(0), 1u);
}

TEST_F(HardwareTest, BlockMoveCopiesWordsBetweenDescriptors) {
  Start(MachineProfile{});
  MachineMemory& mem = machine().memory();
  const uint32_t table = 0x9000;
  std::memset(mem.Span(table, 48), 0, 48);
  auto descriptor = [&](int i, uint32_t base, uint16_t limit) {
    cpu::SegmentDescriptor d{};
    d.limit = limit;
    d.set_base(base);
    d.access = 0x93;
    mem.Write(table + 8 * i, d);
  };
  descriptor(2, 0x300000, 0xFFFF);
  descriptor(3, 0x8000, 0x0007);
  mem.Write<uint64_t>(0x300000, 0x1122334455667788ull);
  Regs r;
  r.es = 0x0900;
  r.si = 0;
  r.set_ah(0x87);
  r.cx = 4;
  machine().Int(0x15, r);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(mem.Read<uint64_t>(0x8000), 0x1122334455667788ull);
  r.set_ah(0x87);
  r.cx = 5;  // beyond the target's limit
  machine().Int(0x15, r);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ah(), 0x02);
}

TEST_F(HardwareTest, ProtectedModeSwitchRefusals) {
  const struct {
    const char* processor;
    bool virtual_8086;
    bool refused;
  } cases[] = {{"80286", false, false}, {"8088", false, true}, {"80486", true, true}};
  for (const auto& c : cases) {
    MachineProfile p;
    p.processor = c.processor;
    p.virtual_8086 = c.virtual_8086;
    Start(p);
    EXPECT_EQ(machine().protected_mode().Smsw() & 1, c.virtual_8086 ? 1 : 0);
    Regs r;
    r.set_ah(0x89);
    r.es = Far(g().Gdt).seg;
    r.si = Far(g().Gdt).off;
    r.bx = 0x2028;
    machine().Int(0x15, r);
    EXPECT_EQ(r.carry(), c.refused) << c.processor;
    EXPECT_EQ(machine().protected_mode().protected_mode(), !c.refused);
    if (!c.refused) {
      EXPECT_EQ(machine().pic().master_base(), 0x20);
    }
  }
}

TEST_F(HardwareTest, AGateThe80286CannotUseShutsItDown) {
  MachineProfile p = EightMegabytes();
  p.processor = "80286";
  p.faults = {FaultSpec{"pm.exception", 1}};
  Start(p);
  Memtype_init();
  lowlevelinit(7);  // 80386 gates on an 80286
  g().ReturnRoutine = 0;
  EXPECT_THROW(timemem(0x100000, 1, g().nTimings, 3, 0), NativeProtectedMode::Shutdown);
}

}  // namespace
}  // namespace vt::memtim
