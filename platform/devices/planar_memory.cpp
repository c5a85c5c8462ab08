#include "platform/devices/planar_memory.h"

#include <cstring>

#include "platform/memory/pattern_fill.h"

namespace vt {
namespace {

uint8_t RotateRight(uint8_t v, unsigned n) { return n ? uint8_t(v >> n | v << (8 - n)) : v; }

// Below this many bytes a per-plane lookup table costs more than it saves.
constexpr uint32_t kTableWorthIt = 64;

// A forward byte copy inside one plane: an overlapping copy upwards repeats the
// pattern, as byte-by-byte moves do.
void ForwardCopy(uint8_t* plane, uint32_t dst, uint32_t src, uint32_t bytes) {
  if (dst > src && dst < src + bytes) {
    for (uint32_t i = 0; i < bytes; ++i) plane[dst + i] = plane[src + i];
  } else {
    std::memmove(plane + dst, plane + src, bytes);
  }
}

}  // namespace

PlanarMemory::PlanarMemory(bool readable)
    : readable_(readable), planes_(new uint8_t[4 * kPlaneSize]()) {
  ResetRegisters();
}

void PlanarMemory::Attach(IoBus& bus, const PortBlock& ports) {
  bus.Claim(ports, kSequencerIndex, kSequencerIndex, [this](uint16_t) { return readable_ ? seq_index_ : uint8_t(0xFF); },
            [this](uint16_t, uint8_t v) { seq_index_ = v & 0x07; });
  bus.Claim(ports, kSequencerData, kSequencerData, [this](uint16_t) { return readable_ ? seq_[seq_index_] : uint8_t(0xFF); },
            [this](uint16_t, uint8_t v) { SetSeq(seq_index_, v); });
  bus.Claim(ports, kGraphicsIndex, kGraphicsIndex, [this](uint16_t) { return readable_ ? gc_index_ : uint8_t(0xFF); },
            [this](uint16_t, uint8_t v) { gc_index_ = v & 0x0F; });
  bus.Claim(ports, kGraphicsData, kGraphicsData, [this](uint16_t) { return readable_ ? gc_[gc_index_] : uint8_t(0xFF); },
            [this](uint16_t, uint8_t v) { SetGc(gc_index_, v); });
  // OUT DX, AX: index and value in one write, as the BIOS and programs set these registers.
  bus.ClaimWordWrite(ports.owner, ports.at(kSequencerIndex), [this](uint16_t, uint16_t v) {
    const uint8_t index = v & 0x07;
    seq_[index] = uint8_t(v >> 8);
    seq_index_ = index;
  });
  bus.ClaimWordWrite(ports.owner, ports.at(kGraphicsIndex), [this](uint16_t, uint16_t v) {
    const uint8_t index = v & 0x0F;
    gc_[index] = uint8_t(v >> 8);
    gc_index_ = index;
  });
}

void PlanarMemory::ResetRegisters() {
  gc_.fill(0);
  seq_.fill(0);
  seq_[0] = 0x03;
  seq_[1] = 0x01;
  seq_[kSeqMapMask] = 0x0F;
  seq_[4] = 0x06;
  gc_[kMisc] = 0x05;
  gc_[kColorDontCare] = 0x0F;
  gc_[kBitMask] = 0xFF;
}

void PlanarMemory::Clear() {
  std::memset(planes_.get(), 0, 4 * kPlaneSize);
  latch_.fill(0);
}

void PlanarMemory::SetGc(uint8_t index, uint8_t value) { gc_[index & 0x0F] = value; }

void PlanarMemory::Latch(uint32_t offset) {
  for (int p = 0; p < 4; ++p) latch_[p] = plane(p)[offset];
}

uint8_t PlanarMemory::ReadValue(uint32_t offset) const {
  if (!ReadMode1()) return plane(gc_[kReadMapSelect] & 3)[offset];
  // Colour compare: a bit is set where every plane that counts matches its colour bit.
  uint8_t result = 0xFF;
  for (int p = 0; p < 4; ++p) {
    if (!(gc_[kColorDontCare] >> p & 1)) continue;
    const uint8_t want = (gc_[kColorCompare] >> p & 1) ? 0xFF : 0x00;
    result &= uint8_t(~(latch_[p] ^ want));
  }
  return result;
}

uint8_t PlanarMemory::PlaneByte(int p, uint8_t cpu) const {
  const uint8_t rotated = RotateRight(cpu, gc_[kDataRotate] & 7);
  const uint8_t set_reset = (gc_[kSetReset] >> p & 1) ? 0xFF : 0x00;
  uint8_t mask = gc_[kBitMask];
  uint8_t data;
  switch (WriteMode()) {
    case 0: data = (gc_[kEnableSetReset] >> p & 1) ? set_reset : rotated; break;
    case 1: return latch_[p];
    case 2: data = (cpu >> p & 1) ? 0xFF : 0x00; break;
    default:
      data = set_reset;
      mask &= rotated;
      break;
  }
  switch (gc_[kDataRotate] >> 3 & 3) {
    case 1: data &= latch_[p]; break;
    case 2: data |= latch_[p]; break;
    case 3: data ^= latch_[p]; break;
    default: break;
  }
  return uint8_t((data & mask) | (latch_[p] & ~mask));
}

void PlanarMemory::StorePlanes(uint32_t offset, uint8_t cpu) {
  const uint8_t map = MapMask();
  for (int p = 0; p < 4; ++p)
    if (map >> p & 1) plane(p)[offset] = PlaneByte(p, cpu);
}

uint8_t PlanarMemory::Read8(uint32_t linear) {
  const uint32_t offset = (linear - kBase) & (kPlaneSize - 1);
  Latch(offset);
  return ReadValue(offset);
}

void PlanarMemory::Write8(uint32_t linear, uint8_t value) {
  StorePlanes((linear - kBase) & (kPlaneSize - 1), value);
}

void PlanarMemory::Fill(uint32_t linear, uint32_t value, uint32_t count, unsigned width) {
  // Stores load no latches, so every plane receives one fixed byte per lane of the
  // pattern: a memset per plane, or an 8-byte pattern for 16/32-bit stores whose lanes differ.
  const uint32_t offset = linear - kBase;
  const uint32_t bytes = count * width;
  const uint8_t map = MapMask();
  for (int p = 0; p < 4; ++p) {
    if (!(map >> p & 1)) continue;
    const uint8_t first = PlaneByte(p, uint8_t(value));
    uint32_t element = first;
    for (unsigned b = 1; b < width; ++b) element |= uint32_t(PlaneByte(p, uint8_t(value >> (8 * b)))) << (8 * b);
    uint8_t* dst = plane(p) + offset;
    if (element == WidenPattern(first, 1) >> (64 - 8 * width)) {
      std::memset(dst, first, bytes);
    } else {
      FillPattern(dst, WidenPattern(element, width), bytes);
    }
  }
}

void PlanarMemory::WriteFrom(uint32_t linear, const uint8_t* source, uint32_t bytes) {
  const uint32_t offset = linear - kBase;
  if (bytes < kTableWorthIt) return DeviceWindow::WriteFrom(linear, source, bytes);
  // Latches stay fixed while only stores happen: each plane's byte is a function of the
  // CPU byte alone, so one table per plane covers the run.
  const bool plain = WriteMode() == 0 && gc_[kDataRotate] == 0 && gc_[kBitMask] == 0xFF;
  for (unsigned map = MapMask(); map; map &= map - 1) {
    const int p = __builtin_ctz(map);
    uint8_t* dst = plane(p) + offset;
    const bool from_set_reset = WriteMode() == 0 && (gc_[kEnableSetReset] >> p & 1);
    if (WriteMode() == 1 || from_set_reset) {
      std::memset(dst, PlaneByte(p, 0), bytes);  // the CPU byte does not matter
      continue;
    }
    if (plain) {
      std::memcpy(dst, source, bytes);
      continue;
    }
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = PlaneByte(p, uint8_t(v));
    for (uint32_t i = 0; i < bytes; ++i) dst[i] = table[source[i]];
  }
}

void PlanarMemory::ReadInto(uint32_t linear, uint8_t* destination, uint32_t bytes) {
  const uint32_t offset = linear - kBase;
  if (bytes == 0) return;
  if (ReadMode1()) return DeviceWindow::ReadInto(linear, destination, bytes);
  std::memcpy(destination, plane(gc_[kReadMapSelect] & 3) + offset, bytes);
  Latch(offset + bytes - 1);
}

void PlanarMemory::Move(uint32_t destination, uint32_t source, uint32_t bytes) {
  const uint32_t dst = destination - kBase, src = source - kBase;
  if (bytes == 0) return;
  const bool overlap = dst < src + bytes && src < dst + bytes;
  if (WriteMode() == 1) {
    // Each byte written takes the latches its own read loaded: a copy per plane.
    const uint8_t map = MapMask();
    for (int p = 0; p < 4; ++p)
      if (map >> p & 1) ForwardCopy(plane(p), dst, src, bytes);
    Latch(src + bytes - 1);
    return;
  }
  const bool plain_write = WriteMode() == 0 && (gc_[kDataRotate] >> 3 & 3) == 0 && gc_[kBitMask] == 0xFF;
  if (!plain_write || ReadMode1() || overlap || bytes < kTableWorthIt)
    return DeviceWindow::Move(destination, source, bytes);
  // Read mode 0, plain replace: each plane gets a function of the selected plane's byte.
  const uint8_t* from = plane(gc_[kReadMapSelect] & 3) + src;
  const uint8_t map = MapMask();
  std::array<std::array<uint8_t, 256>, 4> tables;
  for (int p = 0; p < 4; ++p)
    if (map >> p & 1)
      for (int v = 0; v < 256; ++v) tables[p][v] = PlaneByte(p, uint8_t(v));
  for (int p = 0; p < 4; ++p) {
    if (!(map >> p & 1)) continue;
    uint8_t* to = plane(p) + dst;
    for (uint32_t i = 0; i < bytes; ++i) to[i] = tables[p][from[i]];
  }
  Latch(src + bytes - 1);
}

uint32_t PlanarMemory::ReadRun(uint32_t linear, uint32_t bytes, unsigned width) {
  const uint32_t offset = linear - kBase;
  if (bytes == 0) return 0;
  if (ReadMode1()) return DeviceWindow::ReadRun(linear, bytes, width);
  const uint32_t last = ReadEveryByte(plane(gc_[kReadMapSelect] & 3) + offset, bytes, width);
  Latch(offset + bytes - 1);
  return last;
}

}  // namespace vt
