#pragma once
// Port accesses made by host code, charged on the period clock where they are made.
#include "platform/machine.h"
#include "platform/time/period_memory.h"

namespace vt {

inline void ChargePortAccess(Machine& machine, bool write, unsigned bytes) {
  if (machine.clock().IsPeriod()) [[unlikely]]
    ChargePeriodPort(machine, write, bytes);
}

inline uint8_t TimedIn(Machine& machine, uint16_t port) {
  ChargePortAccess(machine, false, 1);
  return machine.io().In(port);
}

inline void TimedOut(Machine& machine, uint16_t port, uint8_t value) {
  ChargePortAccess(machine, true, 1);
  machine.io().Out(port, value);
}

inline void TimedOutWord(Machine& machine, uint16_t port, uint16_t value) {
  ChargePortAccess(machine, true, 2);
  machine.io().OutWord(port, value);
}

}  // namespace vt
