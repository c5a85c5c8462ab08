// Move8, Move16 and Move32: DS:SI = source, ES:DI = destination, direction up.
#include "modules/glyphs/glyphs_kernels.h"
#include "platform/machine.h"
#include "platform/memory/string_ops.h"

namespace vt::glyphs {

void Move8(FarPtr source, FarPtr destination, uint16_t count) {
  uint16_t si = source.off, di = destination.off;
  RepMovs(Machine::Current().bus(), source.seg, si, destination.seg, di, count, 1);
}

// An odd count moves one byte first.
void Move16(FarPtr source, FarPtr destination, uint16_t count) {
  MemoryBus& bus = Machine::Current().bus();
  uint16_t si = source.off, di = destination.off;
  if (count & 1) RepMovs(bus, source.seg, si, destination.seg, di, 1, 1);
  RepMovs(bus, source.seg, si, destination.seg, di, count / 2, 2);
}

// Bit 0 of the count moves a byte, bit 1 a word, then doublewords.
void Move32(FarPtr source, FarPtr destination, uint16_t count) {
  MemoryBus& bus = Machine::Current().bus();
  uint16_t si = source.off, di = destination.off;
  if (count & 1) RepMovs(bus, source.seg, si, destination.seg, di, 1, 1);
  if (count & 2) RepMovs(bus, source.seg, si, destination.seg, di, 1, 2);
  RepMovs(bus, source.seg, si, destination.seg, di, count / 4, 4);
}

}  // namespace vt::glyphs
