#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "platform/devices/io_bus.h"
#include "platform/memory/device_window.h"

namespace vt {

// EGA/VGA display memory behind A0000h: four 64 KiB bit planes, the four latches, the
// sequencer (3C4h/3C5h: Map Mask) and the graphics controller (3CEh/3CFh: Set/Reset,
// Enable Set/Reset, Color Compare, Data Rotate, Read Map Select, Mode, Color Don't
// Care, Bit Mask). Every read loads the latches; every write goes through the write
// mode, the rotation and logic function, the bit mask and the map mask. Bulk accesses
// take one pass per plane where the register state allows it and are byte-exact with
// the one-byte-at-a-time path in every state.
class PlanarMemory final : public DeviceWindow {
 public:
  static constexpr uint32_t kBase = 0xA0000;
  static constexpr uint32_t kPlaneSize = 0x10000;

  // Graphics controller register indexes.
  enum Gc : uint8_t {
    kSetReset = 0, kEnableSetReset = 1, kColorCompare = 2, kDataRotate = 3, kReadMapSelect = 4,
    kMode = 5, kMisc = 6, kColorDontCare = 7, kBitMask = 8,
  };
  static constexpr uint8_t kSeqMapMask = 2;

  // `readable`: the registers read back (VGA); an EGA's read as FFh.
  explicit PlanarMemory(bool readable);
  // The sequencer at offsets 4 and 5 of the block of the EGA's registers (3C0h-3CFh),
  // the graphics controller at 0Eh and 0Fh.
  void Attach(IoBus& bus, const PortBlock& ports);

  // The state a BIOS mode set leaves: all planes writable, write mode 0, bit mask FFh.
  void ResetRegisters();
  // Clears every plane (and the latches).
  void Clear();

  uint8_t gc(uint8_t index) const { return gc_[index & 0x0F]; }
  uint8_t seq(uint8_t index) const { return seq_[index & 0x07]; }
  void SetGc(uint8_t index, uint8_t value);
  void SetSeq(uint8_t index, uint8_t value) { seq_[index & 0x07] = value; }
  uint8_t latch(int plane) const { return latch_[plane & 3]; }
  const uint8_t* plane(int p) const { return planes_.get() + (p & 3) * kPlaneSize; }
  uint8_t* plane(int p) { return planes_.get() + (p & 3) * kPlaneSize; }

  uint8_t Read8(uint32_t linear) override;
  void Write8(uint32_t linear, uint8_t value) override;
  void Fill(uint32_t linear, uint32_t value, uint32_t count, unsigned width) override;
  void WriteFrom(uint32_t linear, const uint8_t* source, uint32_t bytes) override;
  void ReadInto(uint32_t linear, uint8_t* destination, uint32_t bytes) override;
  void Move(uint32_t destination, uint32_t source, uint32_t bytes) override;
  uint32_t ReadRun(uint32_t linear, uint32_t bytes, unsigned width) override;

 private:
  // Offsets into the block of the EGA's registers.
  static constexpr uint16_t kSequencerIndex = 0x04, kSequencerData = 0x05;
  static constexpr uint16_t kGraphicsIndex = 0x0E, kGraphicsData = 0x0F;
  uint8_t WriteMode() const { return gc_[kMode] & 3; }
  bool ReadMode1() const { return gc_[kMode] & 0x08; }
  uint8_t MapMask() const { return seq_[kSeqMapMask] & 0x0F; }
  // Latches from the planes at `offset`; the byte read mode makes of them.
  void Latch(uint32_t offset);
  uint8_t ReadValue(uint32_t offset) const;
  // What plane p receives for a CPU byte, given the current latches.
  uint8_t PlaneByte(int p, uint8_t cpu) const;
  void StorePlanes(uint32_t offset, uint8_t cpu);

  bool readable_;
  std::unique_ptr<uint8_t[]> planes_;
  std::array<uint8_t, 4> latch_{};
  std::array<uint8_t, 16> gc_{};
  std::array<uint8_t, 8> seq_{};
  uint8_t gc_index_ = 0;
  uint8_t seq_index_ = 0;
};

}  // namespace vt
