#pragma once
#include <cstdint>

#include "platform/machine.h"

namespace vt {

// What a program finds out about the processor the way the programs of the time did:
// an 8086-class processor pushes SP after decrementing it, the 80286 and later push it
// as it was; only the 80386 family lets a program set FLAGS bits 12-14.

// An 80186, 80188 or later: shift counts are taken modulo 32, and the instructions the
// 80186 added (ENTER, LEAVE, PUSH immediate, ...) exist. (The NEC V20 and V30 have those
// instructions but shift by all of CL; the programs of the time told them apart from the
// 8086 by other means, which this check leaves to MEMTIM's processor probe.)
inline bool Has80186Instructions() {
  const ProcessorModel& cpu = Machine::Current().processor();
  return cpu.ShiftLeft(0xFFFF, 33) != 0 || cpu.is_nec();
}

// An 80286 or later: protected mode exists.
inline bool HasProtectedMode() {
  constexpr uint16_t kSp = 0xFFFE;
  return Machine::Current().processor().PushSp(kSp) == kSp;
}

// An 80386 or later: 32-bit moves exist.
inline bool Has32BitMoves() {
  return HasProtectedMode() && (Machine::Current().processor().FlagsAfterPopf(0x7002) & 0x7000) != 0;
}

}  // namespace vt
