#include "platform/memory/memory_bus.h"

namespace vt {

void MemoryBus::Map(uint32_t first, uint32_t end, DeviceWindow* window) {
  for (uint32_t a = first; a < end; a += kPage) {
    if (a < kWindowsStart || a >= kWindowsEnd) continue;
    // A window that is plain storage at its own addresses in the mapping is RAM here.
    const bool ram = window && window->Direct(a, kPage) == memory_.base() + a;
    windows_[(a - kWindowsStart) / kPage] = ram ? nullptr : window ? window : &open_bus_;
  }
  uint32_t run_end = kWindowsEnd;
  for (uint32_t page = kPages; page-- > 0;) {
    if (page + 1 < kPages && windows_[page + 1] != windows_[page]) run_end = kWindowsStart + (page + 1) * kPage;
    run_end_[page] = run_end;
  }
}

uint8_t MemoryBus::Read8(uint32_t linear) {
  uint32_t end;
  if (DeviceWindow* w = At(linear, &end)) return w->Read8(linear);
  return memory_.Read<uint8_t>(linear);
}

void MemoryBus::Write8(uint32_t linear, uint8_t value) {
  uint32_t end;
  if (DeviceWindow* w = At(linear, &end)) return w->Write8(linear, value);
  memory_.Write<uint8_t>(linear, value);
}

uint32_t MemoryBus::Read(FarPtr p, unsigned width) {
  uint32_t value = 0;
  for (unsigned b = 0; b < width; ++b) value |= uint32_t(Read8(memory_.Linear(p + int32_t(b)))) << (8 * b);
  return value;
}

void MemoryBus::Write(FarPtr p, uint32_t value, unsigned width) {
  for (unsigned b = 0; b < width; ++b) Write8(memory_.Linear(p + int32_t(b)), uint8_t(value >> (8 * b)));
}

}  // namespace vt
