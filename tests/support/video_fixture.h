#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "platform/machine.h"

namespace vt {

// A machine with a virtual clock and the given display.
inline std::unique_ptr<Machine> VideoMachine(DisplayAdapter display = DisplayAdapter::kVga,
                                             DisplayMonitor monitor = DisplayMonitor::kDefault,
                                             DisplayAdapter second = DisplayAdapter::kNone) {
  MachineProfile p;
  p.virtual_clock = true;
  p.display = display;
  p.monitor = monitor;
  p.second_display = second;
  return Machine::Create(p);
}

inline Regs Int10(Machine& m, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  m.Int(0x10, r);
  return r;
}

}  // namespace vt
