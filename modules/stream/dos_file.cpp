#include "modules/stream/dos_file.h"

#include "modules/stream/module_statics.h"
#include "platform/machine.h"

namespace vt::stream::dos_file {
namespace {

// INT 21h; on carry notes the error and returns false.
bool Dos(Regs& r) {
  Machine::Current().Int(0x21, r);
  if (!r.carry()) return true;
  ModuleStatics().DosErrno = int16_t(r.ax);
  return false;
}

Regs WithName(uint16_t ax, FarPtr name) {
  Regs r;
  r.ax = ax;
  r.ds = name.seg;
  r.dx = name.off;
  return r;
}

Regs Transfer(uint16_t ax, int16_t handle, FarPtr buffer, uint16_t length) {
  Regs r;
  r.ax = ax;
  r.bx = uint16_t(handle);
  r.cx = length;
  r.ds = buffer.seg;
  r.dx = buffer.off;
  return r;
}

}  // namespace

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

uint16_t Read(int16_t handle, FarPtr buffer, uint16_t length) {
  Regs r = Transfer(0x3F00, handle, buffer, length);
  return Dos(r) ? r.ax : 0;
}

uint16_t Write(int16_t handle, FarPtr buffer, uint16_t length) {
  Regs r = Transfer(0x4000, handle, buffer, length);
  return Dos(r) ? r.ax : 0;
}

bool Seek(int16_t handle, uint32_t offset) {
  Regs r;
  r.ax = 0x4200;
  r.bx = uint16_t(handle);
  r.cx = uint16_t(offset >> 16);
  r.dx = uint16_t(offset);
  return Dos(r);
}

}  // namespace vt::stream::dos_file
