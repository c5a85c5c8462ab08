#include "platform/bios/bios_keyboard.h"

#include <chrono>

#include "platform/devices/keyboard.h"
#include "platform/machine.h"
#include "platform/time/period_services.h"
#include "platform/time/machine_wait.h"

namespace vt::bios_keyboard {
namespace {

constexpr uint32_t kShiftFlags = 0x417;
constexpr uint32_t kHead = 0x41A;  // offsets from 0040:0000 of the next key and the next free slot
constexpr uint32_t kTail = 0x41C;
constexpr uint32_t kBufferStart = 0x480;
constexpr uint32_t kBufferEnd = 0x482;
constexpr uint16_t kFirstSlot = 0x1E, kEndSlot = 0x3E;

uint16_t Read16(Machine& m, uint32_t at) { return m.memory().Read<uint16_t>(at); }
void Write16(Machine& m, uint32_t at, uint16_t v) { m.memory().Write<uint16_t>(at, v); }

uint16_t NextSlot(uint16_t slot) { return slot + 2 >= kEndSlot ? kFirstSlot : uint16_t(slot + 2); }
bool BufferEmpty(Machine& m) { return Read16(m, kHead) == Read16(m, kTail); }
uint16_t Slot(Machine& m, uint32_t pointer) {
  const uint16_t slot = Read16(m, pointer);
  return slot >= kFirstSlot && slot < kEndSlot && slot % 2 == 0 ? slot : kFirstSlot;
}

// INT 09h: keystrokes from the keyboard into the buffer while it has room.
void KeyboardInterrupt(Regs&) {
  Machine& m = Machine::Current();
  for (;;) {
    const uint16_t tail = Slot(m, kTail);
    if (NextSlot(tail) == Slot(m, kHead)) return;  // full: the keys wait in the keyboard
    const auto key = m.keyboard().Take();
    if (!key) return;
    Write16(m, 0x400 + tail, *key);
    Write16(m, kTail, NextSlot(tail));
  }
}

// The keyboard interrupt a key that arrived would have raised.
void DeliverArrivedKeys(Machine& m) {
  if (!m.keyboard().Pending()) return;
  Regs r;
  m.Int(0x09, r);
}

void KeyboardService(Regs& r) {
  Machine& m = Machine::Current();
  period_services::Charge(m, period_services::Service::kKeyboardCall);
  switch (r.ah()) {
    case 0x00:
    case 0x10:
      for (;;) {
        DeliverArrivedKeys(m);
        if (!BufferEmpty(m)) break;
        // A cancel of the running test answers the wait with Esc.
        if (machine_wait::Cancelled()) {
          r.ax = Keyboard::kEsc;
          return;
        }
        m.keyboard().WaitPending(std::chrono::milliseconds(50));
      }
      {
        const uint16_t head = Slot(m, kHead);
        r.ax = Read16(m, 0x400 + head);
        Write16(m, kHead, NextSlot(head));
      }
      break;
    case 0x01:
    case 0x11:
      DeliverArrivedKeys(m);
      if (BufferEmpty(m)) {
        r.set_zero(true);
      } else {
        r.ax = Read16(m, 0x400 + Slot(m, kHead));
        r.set_zero(false);
      }
      break;
    case 0x02:
    case 0x12:
      r.set_al(m.memory().Read<uint8_t>(kShiftFlags));
      break;
    default:
      break;
  }
}

}  // namespace

void Install(Machine& m) {
  m.SetBuiltinHandler(0x09, KeyboardInterrupt);
  m.SetBuiltinHandler(0x16, KeyboardService);
}

void ResetBuffer(Machine& m) {
  Write16(m, kHead, kFirstSlot);
  Write16(m, kTail, kFirstSlot);
  Write16(m, kBufferStart, kFirstSlot);
  Write16(m, kBufferEnd, kEndSlot);
  m.memory().Write<uint8_t>(kShiftFlags, 0);
}

}  // namespace vt::bios_keyboard
