#pragma once
// The graphics controller and sequencer registers as the routines program them: one
// 16-bit OUT of index (low byte) and value (high byte).
#include <cstdint>

#include "platform/machine.h"
#include "platform/time/period_ports.h"

namespace vt::pixels {

constexpr uint16_t kSequencer = 0x3C4;
constexpr uint16_t kGraphics = 0x3CE;
constexpr uint8_t kSetReset = 0, kEnableSetReset = 1, kDataRotate = 3, kReadMapSelect = 4, kMode = 5, kBitMask = 8;
constexpr uint8_t kMapMask = 2;
constexpr uint16_t kVideoSegment = 0xA000;

inline void OutIndexed(uint16_t port, uint8_t index, uint8_t value) {
  TimedOutWord(Machine::Current(), port, uint16_t(value << 8 | index));
}

}  // namespace vt::pixels
