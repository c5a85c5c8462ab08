#pragma once
#include <cstdint>

#include "platform/machine.h"

namespace vt {

// What a program finds out about the processor the way the programs of the time did:
// an 8086-class processor pushes SP after decrementing it, the 80286 and later push it
// as it was; only the 80386 family lets a program set FLAGS bits 12-14.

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
