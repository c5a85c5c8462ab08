#include "strings/dos_block.h"

#include "platform/machine.h"

namespace vt {

FarPtr DosAllocate(uint32_t bytes) {
  const uint32_t paragraphs = bytes == 0 ? 1 : (bytes + 15) / 16;
  if (paragraphs > 0xFFFF) return {};
  Regs r;
  r.set_ah(0x48);
  r.bx = uint16_t(paragraphs);
  Machine::Current().Int(0x21, r);
  if (r.carry()) return {};
  return FarPtr{0, r.ax};
}

void DosFree(FarPtr block) {
  if (block.IsNull()) return;
  Regs r;
  r.set_ah(0x49);
  r.es = block.seg;
  Machine::Current().Int(0x21, r);
}

uint32_t DosBlockBytes(FarPtr block) {
  if (block.IsNull() || block.off != 0) return 0;
  return uint32_t(Machine::Current().mcb().BlockSize(block.seg)) * 16;
}

}  // namespace vt
