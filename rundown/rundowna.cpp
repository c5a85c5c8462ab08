/*
 * Counts timer interrupts by putting a handler in front of the existing one, with the count and
 * the saved vector kept in the current code segment. HookTimer must come first, since UnhookTimer
 * restores what it saved.
 */
#include "rundown/rundowna.h"

#include <atomic>

#include "platform/machine.h"
#include "rundown/rundown_data.h"

namespace vt::rundown {
namespace {

MachineMemory& Memory() { return Machine::Current().memory(); }

// The handler's variables, through the code segment that is current (CS).
TimerHookCode& Code() { return Memory().at<TimerHookCode>(FarPtr{0, CodeTable::CurrentSegment()}); }

void TimerHandler(Regs& r) {
  Machine& m = Machine::Current();
  TimerHookCode& code = Code();
  // Atomic because ReadTicks can run on another thread; counted before the older handler gets
  // control.
  std::atomic_ref<uint32_t>(code.Ticks).fetch_add(1);
  // jmp far [SavedTimer]; a vector this process cannot resolve is the BIOS's own.
  if (!m.code().FarCall<InterruptHandler>(code.SavedTimer, r))
    m.code().FarCall<InterruptHandler>(Machine::BuiltinVector(0x08), r);
}

uint16_t ReadHalf(const uint32_t& ticks, int half) {
  return uint16_t(std::atomic_ref<const uint32_t>(ticks).load() >> (16 * half));
}

}  // namespace

void HookTimer() {
  Machine& m = Machine::Current();
  TimerHookCode& code = Code();
  Regs r;
  r.ax = 0x3508;
  m.Int(0x21, r);
  code.SavedTimer = FarProc{r.bx, r.es};
  // The saved vector and the zero count must be in place before the vector is set, as a tick may
  // arrive at once.
  std::atomic_ref<uint32_t>(code.Ticks).store(0);
  const FarProc handler = m.code().FarOf<InterruptHandler>(TimerHandler);
  r.ax = 0x2508;
  r.ds = handler.seg;
  r.dx = handler.off;
  m.Int(0x21, r);
}

void UnhookTimer() {
  Machine& m = Machine::Current();
  const FarProc saved = Code().SavedTimer;
  Regs r;
  r.ax = 0x2508;
  r.ds = saved.seg;
  r.dx = saved.off;
  m.Int(0x21, r);
}

uint32_t ReadTicks() {
  Machine& m = Machine::Current();
  const uint32_t& ticks = Code().Ticks;
  // Without this, a step from FFFFh to 10000h between the halves could read as 1FFFFh.
  m.DisableInterrupts();
  const uint16_t low = ReadHalf(ticks, 0);
  const uint16_t high = ReadHalf(ticks, 1);
  // Interrupts are on afterwards, whatever they were before the call.
  m.EnableInterrupts();
  return uint32_t(high) << 16 | low;
}

}  // namespace vt::rundown
