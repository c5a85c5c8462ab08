#include "modules/stream/dos_file.h"

#include "modules/stream/module_statics.h"

namespace vt::stream::dos_file {
namespace {

Regs WithName(uint16_t ax, FarPtr name) {
  Regs r;
  r.ax = ax;
  r.ds = name.seg;
  r.dx = name.off;
  return r;
}

}  // namespace

void NoteError(const Regs& r) { ModuleStatics().DosErrno = int16_t(r.ax); }

int16_t Create(FarPtr name) {
  Regs r = WithName(0x3C00, name);
  r.cx = 0;
  return Dos(r) ? int16_t(r.ax) : int16_t(-1);
}

int16_t Open(FarPtr name) {
  Regs r = WithName(0x3D02, name);
  return Dos(r) ? int16_t(r.ax) : int16_t(-1);
}

bool Close(int16_t handle) {
  Regs r;
  r.ax = 0x3E00;
  r.bx = uint16_t(handle);
  return Dos(r);
}

bool Delete(FarPtr name) {
  Regs r = WithName(0x4100, name);
  return Dos(r);
}

}  // namespace vt::stream::dos_file
