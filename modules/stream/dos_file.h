#pragma once
#include <cstdint>

#include "platform/machine.h"
#include "platform/memory/far_ptr.h"

namespace vt::stream {

// The DOS handle calls of the file routines, one INT 21h each. Failures return -1 (or
// false) and leave the DOS error code in the module's DosErrno. The transfers and the
// seek are inline: a timed loop's call reaches DOS with no frame of its own between.
namespace dos_file {

// Notes the DOS error of a failed call in DosErrno.
void NoteError(const Regs& r);

// INT 21h; on carry notes the error and returns false.
inline bool Dos(Regs& r) {
  Machine::Current().Int(0x21, r);
  if (!r.carry()) return true;
  NoteError(r);
  return false;
}

int16_t Create(FarPtr name);                  // 3Ch, normal attributes
int16_t Open(FarPtr name);                    // 3Dh, reading and writing
bool Close(int16_t handle);                   // 3Eh
bool Delete(FarPtr name);                     // 41h

// 3Fh and 40h: bytes read or written.
inline uint16_t Transfer(uint16_t ax, int16_t handle, FarPtr buffer, uint16_t length) {
  Regs r;
  r.ax = ax;
  r.bx = uint16_t(handle);
  r.cx = length;
  r.ds = buffer.seg;
  r.dx = buffer.off;
  return Dos(r) ? r.ax : 0;
}
inline uint16_t Read(int16_t handle, FarPtr buffer, uint16_t length) { return Transfer(0x3F00, handle, buffer, length); }
inline uint16_t Write(int16_t handle, FarPtr buffer, uint16_t length) { return Transfer(0x4000, handle, buffer, length); }

// 42h from the file start.
inline bool Seek(int16_t handle, uint32_t offset) {
  Regs r;
  r.ax = 0x4200;
  r.bx = uint16_t(handle);
  r.cx = uint16_t(offset >> 16);
  r.dx = uint16_t(offset);
  return Dos(r);
}

}  // namespace dos_file
}  // namespace vt::stream
