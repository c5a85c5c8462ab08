// Native code calls a service with a register set and has no stack under it: the
// flags word an absolute read leaves on the stack (which the 16-bit routines pop) is
// there only for machine code run by the processor.
#include "modules/seeker/sectio.h"

#include "modules/seeker/seeker_data.h"
#include "platform/machine.h"

namespace vt::seeker {
namespace {

constexpr uint16_t kDos331 = 0x031F;

uint16_t ErrorWord(const Regs& r) { return r.carry() ? r.ax : 0; }

}  // namespace

uint16_t seeksect(uint16_t drive, uint16_t head, uint16_t cylinder, uint16_t sector, FarPtr buffer) {
  Regs r;
  r.set_dl(uint8_t(drive));
  r.set_dh(uint8_t(head));
  r.set_ch(uint8_t(cylinder));
  r.set_cl(uint8_t(sector | (cylinder >> 2 & 0xC0)));
  r.es = buffer.seg;
  r.bx = buffer.off;
  r.ax = 0x0C01;
  Machine::Current().Int(0x13, r);
  return ErrorWord(r);
}

uint16_t readsect(uint16_t letter, uint16_t sector, uint16_t count, FarPtr buffer) {
  Regs r;
  r.ax = uint16_t(letter - 'A');
  r.cx = count;
  r.dx = sector;
  r.ds = buffer.seg;
  r.bx = buffer.off;
  Machine::Current().Int(0x25, r);
  return ErrorWord(r);
}

uint16_t readsect32(uint16_t letter, uint16_t sector, uint16_t count, FarPtr buffer) {
  SeekerData& g = Globals();
  g.ReadPacket = AbsoluteReadPacket{sector, count, buffer};
  const FarPtr packet = Far(&g.ReadPacket);
  Regs r;
  r.ax = uint16_t(letter - 'A');
  r.cx = 0xFFFF;
  r.ds = packet.seg;
  r.bx = packet.off;
  Machine::Current().Int(0x25, r);
  return ErrorWord(r);
}

int16_t sectbits(uint16_t letter) {
  Machine& m = Machine::Current();
  Regs version;
  version.ax = 0x3000;
  m.Int(0x21, version);
  // Major version in AL, minor in AH: compared as major.minor in one word.
  if (uint16_t(version.al() << 8 | version.ah()) < kDos331) return 16;

  SeekerData& g = Globals();
  g.DevParams.special_functions = 0;
  const FarPtr block = Far(&g.DevParams);
  Regs r;
  r.ax = 0x440D;
  r.cx = 0x0860;
  r.set_bl(uint8_t(letter - 'A' + 1));
  r.ds = block.seg;
  r.dx = block.off;
  m.Int(0x21, r);
  if (r.carry()) return 16;
  const uint16_t total = g.DevParams.total_sectors;
  if (total == 0) return 32;
  if (uint32_t(total) + uint16_t(g.DevParams.hidden_sectors) > 0xFFFF) return 32;
  return 16;
}

}  // namespace vt::seeker
