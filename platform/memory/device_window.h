#pragma once
#include <cstdint>

namespace vt {

// A region of the address space that a device serves instead of RAM (the video
// windows). Addresses are linear. The bulk forms cover runs inside this window, at
// ascending addresses, and behave exactly as the same bytes accessed one at a time in
// order; a device overrides them with fast paths where its state allows.
class DeviceWindow {
 public:
  virtual ~DeviceWindow() = default;

  // Host bytes of [linear, linear + length) when the window is plain storage; the bus
  // asks when the window is mapped, and takes it as RAM where these are the mapping's
  // own bytes at the same addresses. nullptr otherwise.
  virtual uint8_t* Direct(uint32_t /*linear*/, uint32_t /*length*/) { return nullptr; }

  virtual uint8_t Read8(uint32_t linear) = 0;
  virtual void Write8(uint32_t linear, uint8_t value) = 0;

  // `count` stores of the low `width` bytes (1, 2 or 4) of `value`, little-endian.
  virtual void Fill(uint32_t linear, uint32_t value, uint32_t count, unsigned width);
  // Stores `bytes` bytes from host memory.
  virtual void WriteFrom(uint32_t linear, const uint8_t* source, uint32_t bytes);
  // Loads `bytes` bytes into host memory.
  virtual void ReadInto(uint32_t linear, uint8_t* destination, uint32_t bytes);
  // A forward copy of `bytes` bytes inside this window, each byte read then written.
  virtual void Move(uint32_t destination, uint32_t source, uint32_t bytes);
  // Reads `bytes` bytes and returns the last `width` of them as a value (what rep lods
  // leaves in the accumulator).
  virtual uint32_t ReadRun(uint32_t linear, uint32_t bytes, unsigned width);
};

// Reads every byte of a host run (so that a timed read really happens) and returns its
// last `width` bytes as a value.
uint32_t ReadEveryByte(const uint8_t* bytes, uint32_t length, unsigned width);

// Address space where nothing answers: reads give FFh, writes are lost.
class OpenBusWindow final : public DeviceWindow {
 public:
  uint8_t Read8(uint32_t) override { return 0xFF; }
  void Write8(uint32_t, uint8_t) override {}
  void Fill(uint32_t, uint32_t, uint32_t, unsigned) override {}
  void WriteFrom(uint32_t, const uint8_t*, uint32_t) override {}
  void ReadInto(uint32_t, uint8_t* destination, uint32_t bytes) override;
  void Move(uint32_t, uint32_t, uint32_t) override {}
  uint32_t ReadRun(uint32_t, uint32_t, unsigned width) override {
    return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
  }
};

}  // namespace vt
