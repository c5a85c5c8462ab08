// The timing kernels: 4096-byte blocks timed with the interval timer, in real mode
// through a far pointer (conv_timemem) and in 16-bit protected mode through a window
// descriptor that walks extended memory (timemem), with the reset and fast returns.
#include <stdexcept>
#include <tuple>

#include "modules/memtim/memtim.h"
#include "platform/bios/bios_data_area.h"
#include "platform/machine.h"
#include "platform/memory/host_string.h"
#include "platform/memory/string_ops.h"
#include "platform/time/period_ports.h"

namespace vt::memtim {
namespace {

constexpr uint16_t kWindowSelector = 0x20;
constexpr uint16_t kResultsSelector = 0x40;
constexpr uint16_t kCodeSelector = 0x30;
constexpr uint8_t kGeneralProtection = 13;

// What the exception handler throws: back to the stack pointer saved at timemem's entry.
struct ExceptionUnwind {};

Machine& M() { return Machine::Current(); }
uint8_t In(uint16_t port) { return TimedIn(M(), port); }
void Out(uint16_t port, uint8_t value) { TimedOut(M(), port, value); }

// Width of one move from the flags (the narrowest bit wins); 0 with no width bit.
unsigned MoveWidth(uint16_t flags) {
  if (flags & 2) return 1;
  if (flags & 4) return 2;
  if (flags & 8) return 4;
  return 0;
}

// BLOCK_READ / BLOCK_WRITE in real mode: one repeated string instruction at ES:DI (ES:SI
// for reading) between two timer readings, through the string primitives, which
// serve RAM and the video windows alike and wrap the offset inside the segment.
uint16_t RealModeBlock(FarPtr at, unsigned width, bool read, uint16_t pattern) {
  MemoryBus& bus = M().bus();
  uint16_t index = at.off;
  const uint32_t moves = kBlockBytes / width;
  const uint16_t t0 = TIMER0_READ();
  if (read)
    RepLods(bus, at.seg, index, moves, width);
  else
    RepStos(bus, at.seg, index, pattern, moves, width);
  const uint16_t t1 = TIMER0_READ();
  return uint16_t(t0 - t1);
}

// The same in protected mode over the window's linear RAM, with the host's own
// repeated string instruction.
uint16_t ProtectedModeBlock(uint8_t* block, unsigned width, bool read, uint16_t pattern) {
  MemoryBus& bus = M().bus();
  const size_t moves = kBlockBytes / width;
  const uint16_t t0 = TIMER0_READ();
  if (read)
    HostRepLods(bus, block, moves, width);
  else
    HostRepStos(bus, block, moves, width, pattern);
  const uint16_t t1 = TIMER0_READ();
  return uint16_t(t0 - t1);
}

uint32_t Linear(const void* host) { return M().memory().LinearOf(host); }

void SetDescriptor(cpu::SegmentDescriptor& d, uint32_t base, uint16_t limit, uint8_t access) {
  d = cpu::SegmentDescriptor{};
  d.limit = limit;
  d.set_base(base);
  d.access = access;
  d.reserved = uint16_t((base >> 24) << 8);
}

void BuildTables(uint32_t linear, uint16_t count, const uint16_t* results) {
  MemtimData& g = Globals();
  const uint32_t ds = uint32_t(Machine::ds()) * 16;
  SetDescriptor(g.Gdt[0], 0, 0, 0);
  SetDescriptor(g.Gdt[1], Linear(g.Gdt), 0x47, 0);
  SetDescriptor(g.Gdt[2], Linear(g.Gates), 0xFF, 0);
  SetDescriptor(g.Gdt[3], ds, 0xFFFF, cpu::SegmentDescriptor::kDataAccess | 1);
  SetDescriptor(g.Gdt[4], linear, 0x0FFF, cpu::SegmentDescriptor::kDataAccess | 1);
  SetDescriptor(g.Gdt[5], ds, 0xFFFF, cpu::SegmentDescriptor::kDataAccess | 1);
  SetDescriptor(g.Gdt[6], uint32_t(CodeTable::CurrentSegment()) * 16, 0xFFFF, cpu::SegmentDescriptor::kCodeAccess | 1);
  SetDescriptor(g.Gdt[7], 0, 0, 0);
  SetDescriptor(g.Gdt[8], Linear(results), uint16_t(2 * count - 1), cpu::SegmentDescriptor::kDataAccess | 1);
}

// Moves the window descriptor on by one block, carrying into base bits 16-23, 24-31.
void AdvanceWindow() {
  cpu::SegmentDescriptor& d = Globals().Gdt[4];
  const uint32_t base = (d.base() | uint32_t(d.reserved >> 8) << 24) + kBlockBytes;
  d.set_base(base);
  d.reserved = uint16_t((d.reserved & 0xFF) | (base >> 24) << 8);
}

void RestoreMasksAndNmi() {
  const MemtimData& g = Globals();
  Out(0x21, uint8_t(g.SavedMasks >> 8));
  Out(0xA1, uint8_t(g.SavedMasks));
  Out(0x70, 0x00);
  In(0x71);
}

// The BIOS jumps here through 0040:0067 after the reset.
void ResetLanding() {
  OwnDataSegment own;
  RestoreMasksAndNmi();
  M().EnableInterrupts();
  Globals().Landed = 1;
}

void ResetReturn() {
  MemtimData& g = Globals();
  g.Landed = 0;
  Out(0x64, 0xFE);  // the keyboard controller pulses the reset line
  LoopTurns(65536);
  if (!g.Landed) throw std::runtime_error("MEMTIM: the processor did not reset and halted");
}

void SpeakerRestore() {
  Out(0x61, uint8_t(In(0x61) & ~0x01));
  Out(0x42, 0x98);
  Out(0x42, 0x0A);
  Out(0x61, uint8_t(In(0x61) | 0x03));
  Out(0x61, uint8_t(In(0x61) & ~0x01));
  Out(0x21, uint8_t(In(0x21) & ~0x01));
}

void WaitKbcInputEmpty() {
  for (int turns = 0; (In(0x64) & 0x02) && turns < 0x10000; ++turns) {
  }
}

void WriteKbcOutputPort(uint8_t value) {
  if (In(0x64) & 0x01) In(0x60);
  WaitKbcInputEmpty();
  Out(0x64, 0xD1);
  LoopTurns(128);
  Out(0x60, value);
  LoopTurns(128);
  In(0x64);
}

void KbcA20Off() { WriteKbcOutputPort(0x61); }

bool KbcA20On() {
  WaitKbcInputEmpty();
  Out(0x64, 0xD0);
  for (int turns = 0; !(In(0x64) & 0x01) && turns < 0x10000; ++turns) {
  }
  return In(0x60) & 0x02;
}

// The switch to protected mode moved the interrupt controllers' bases; back in real
// mode they go to 08h and 70h again, as the BIOS sets them (else every tick would land
// in the video BIOS). The initialisation clears the masks, which are restored after.
void ReprogramInterruptControllers() {
  for (auto [port, base, cascade] : {std::tuple{uint16_t(0x20), uint8_t(0x08), uint8_t(0x04)},
                                     std::tuple{uint16_t(0xA0), uint8_t(0x70), uint8_t(0x02)}}) {
    Out(port, 0x11);
    Out(uint16_t(port + 1), base);
    Out(uint16_t(port + 1), cascade);
    Out(uint16_t(port + 1), 0x01);
  }
}

void FastReturn() {
  MemtimData& g = Globals();
  Machine& m = M();
  m.DisableInterrupts();
  m.protected_mode().ClearProtectionEnable();
  m.protected_mode().LoadIdt(g.RealModeIdt.Base, g.RealModeIdt.Limit);
  ReprogramInterruptControllers();
  SpeakerRestore();
  KbcA20Off();
  RestoreMasksAndNmi();
  m.EnableInterrupts();
}

void ReturnToRealMode() {
  if (Globals().ReturnRoutine == 1)
    FastReturn();
  else
    ResetReturn();
}

// Target of all 32 gates.
void ExceptionHandler(Regs&) {
  OwnDataSegment own;
  ReturnToRealMode();
  Globals().KernelError = 4;
  throw ExceptionUnwind{};
}

// Back in real mode: the A20 gate as the caller had it, no shutdown code left behind.
void RestoreCallerState() {
  const bool a20 = Globals().A20WasOn;
  if (KbcA20On() != a20) WriteKbcOutputPort(a20 ? 0xDF : 0xDD);
  Out(0x70, 0x0F);
  Out(0x71, 0x00);
}

}  // namespace

uint16_t TIMER0_READ() {
  Out(0x43, 0x00);
  In(0x64);
  const uint8_t low = In(0x40);
  In(0x64);
  const uint8_t high = In(0x40);
  return uint16_t(high << 8 | low);
}

uint16_t conv_timemem(FarPtr memory, uint32_t count, uint16_t* results, uint16_t flags, uint16_t pattern) {
  Machine& m = M();
  uint16_t error = 0;
  FarPtr at = memory;
  for (uint16_t i = 0; i < uint16_t(count); ++i) {
    const unsigned width = MoveWidth(flags);
    if (!width) {
      error = 1;
      break;
    }
    m.DisableInterrupts();
    const uint16_t time = RealModeBlock(at, width, flags & 1, pattern);
    m.EnableInterrupts();
    results[i] = time;
    at.off = uint16_t(at.off + kBlockBytes);
  }
  return error;
}

uint16_t timemem(uint32_t linear, uint32_t count, uint16_t* results, uint16_t flags, uint16_t pattern) {
  MemtimData& g = Globals();
  Machine& m = M();
  NativeProtectedMode& pm = m.protected_mode();
  MachineMemory& mem = m.memory();
  if (pm.Smsw() & 1) return 3;
  g.KernelError = 0;
  if (linear & 0xFFF) return 1;
  const uint16_t blocks = uint16_t(count);
  BuildTables(linear, blocks, results);
  g.A20WasOn = KbcA20On();

  mem.Write<FarProc>(bda::kResetVector, m.code().FarOf<ResetLandingFn>(ResetLanding));
  Out(0x70, 0x8F);
  In(0x64);
  Out(0x71, 0x05);
  In(0x64);
  g.SavedMasks = uint16_t(In(0x21) << 8 | In(0xA1));
  Regs r;
  r.ax = 0x8900;
  const FarPtr table = Far(g.Gdt);
  r.es = table.seg;
  r.si = table.off;
  r.bx = 0x1010;
  m.Int(0x15, r);
  m.DisableInterrupts();
  if (r.carry()) {
    RestoreCallerState();
    m.EnableInterrupts();
    return 3;
  }

  try {
    for (uint16_t i = 0; i < blocks; ++i) {
      const unsigned width = MoveWidth(flags);
      if (!width) {
        g.KernelError = 1;
        break;
      }
      const uint32_t window = pm.Linear(kWindowSelector, 0, kBlockBytes);
      // Memory the profile claims but the machine lacks answers like a missing segment.
      if (uint64_t(window) + kBlockBytes > mem.size()) pm.Raise(kGeneralProtection);
      uint8_t* block = mem.Span(window, kBlockBytes);
      uint16_t time = ProtectedModeBlock(block, width, flags & 1, pattern);
      const uint8_t port61 = In(0x61);
      if (port61 & 0xC0) {
        Out(0x61, uint8_t(port61 | 0x0C));
        Out(0x61, uint8_t(port61 & ~0x0C));
        g.KernelError = 2;
        time = 0xFFFF;
      }
      mem.Write<uint16_t>(pm.Linear(kResultsSelector, 2u * i, 2), time);
      AdvanceWindow();
    }
    ReturnToRealMode();
  } catch (const ExceptionUnwind&) {
    // The handler has returned to real mode and set error 4.
  }
  RestoreCallerState();
  m.EnableInterrupts();
  return g.KernelError;
}

void lowlevelinit(uint16_t processor_code) {
  if (processor_code < 7) return;
  MemtimData& g = Globals();
  g.RealModeIdt = TableRegister{0x03FF, 0};
  g.ReturnRoutine = 1;
  for (GateDescriptor& gate : g.Gates) gate.Type = 0x8F;
}

// The gates as the image holds them: 80286 trap gates to the exception handler.
void InitialGates(GateDescriptor* gates, CodeTable& code) {
  const FarProc handler = code.FarOf<InterruptHandler>(ExceptionHandler);
  for (int i = 0; i < 32; ++i) gates[i] = GateDescriptor{handler.off, kCodeSelector, 0, 0x87, 0};
}

}  // namespace vt::memtim
