/*
 * Spells out the bulk accesses to a device window as single Read8 and Write8 calls at ascending
 * addresses, so a device that supplies only those two still has working bulk forms.
 */
#include "platform/memory/device_window.h"

#include <cstring>

namespace vt {

void DeviceWindow::Fill(uint32_t linear, uint32_t value, uint32_t count, unsigned width) {
  for (uint32_t i = 0; i < count; ++i)
    for (unsigned b = 0; b < width; ++b) Write8(linear++, uint8_t(value >> (8 * b)));
}

void DeviceWindow::WriteFrom(uint32_t linear, const uint8_t* source, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i) Write8(linear + i, source[i]);
}

void DeviceWindow::ReadInto(uint32_t linear, uint8_t* destination, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i) destination[i] = Read8(linear + i);
}

// An overlapping copy sees its own writes: with destination = source + 1 the first byte spreads
// through the run.
void DeviceWindow::Move(uint32_t destination, uint32_t source, uint32_t bytes) {
  for (uint32_t i = 0; i < bytes; ++i) Write8(destination + i, Read8(source + i));
}

uint32_t DeviceWindow::ReadRun(uint32_t linear, uint32_t bytes, unsigned width) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < bytes; ++i) {
    // The lane restarts every `width` bytes: at width 2, bytes 11h 22h 33h 44h leave 4433h.
    const unsigned lane = (i % width) * 8;
    value = (value & ~(0xFFu << lane)) | uint32_t(Read8(linear + i)) << lane;
  }
  return value;
}

uint32_t ReadEveryByte(const uint8_t* bytes, uint32_t length, unsigned width) {
  uint64_t fold = 0;
  uint32_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t v;
    std::memcpy(&v, bytes + i, 8);
    fold ^= v;
  }
  for (; i < length; ++i) fold ^= bytes[i];
  // Consumes the fold, so the compiler cannot drop the loads above as unused.
  asm volatile("" : : "r"(fold));
  uint32_t last = 0;
  // Needs length >= width and width <= 4.
  std::memcpy(&last, bytes + length - width, width);
  return last;
}

void OpenBusWindow::ReadInto(uint32_t, uint8_t* destination, uint32_t bytes) {
  std::memset(destination, 0xFF, bytes);
}

}  // namespace vt
