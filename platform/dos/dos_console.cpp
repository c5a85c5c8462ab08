// DOS console output: 02h (character), 09h (print "$"-terminated string, through the
// BIOS teletype on the active page), 30h (version).
#include <cstdio>
#include <cstring>

#include "platform/dos/dos_kernel.h"
#include "platform/machine.h"

namespace vt {
namespace {

void PutChar(Machine&, Regs& r) {
  std::fputc(r.dl(), stdout);
  std::fflush(stdout);
  r.set_al(r.dl());
}

constexpr uint32_t kActivePage = 0x462;  // BIOS data area byte

// True when a video service answers INT 10h (a machine with a display adapter).
bool HasVideoService(Machine& m) {
  return m.code().Resolve<InterruptHandler>(m.Vector(0x10)) ||
         m.code().Resolve<InterruptHandler>(Machine::BuiltinVector(0x10));
}

void PrintString(Machine& m, Regs& r) {
  const uint32_t start = m.memory().Linear(FarPtr{r.dx, r.ds});
  const bool teletype = HasVideoService(m);
  // At most one segment's worth; a missing "$" ends at the segment's end.
  for (uint32_t i = 0; i < 0x10000; ++i) {
    const char c = m.memory().Read<char>(start + i);
    if (c == '$') break;
    if (teletype) {
      Regs v;
      v.set_ah(0x0E);
      v.set_al(uint8_t(c));
      v.set_bh(m.memory().Read<uint8_t>(kActivePage));
      v.set_bl(0x07);
      m.Int(0x10, v);
    } else {
      std::fputc(c, stdout);
    }
  }
  if (!teletype) std::fflush(stdout);
  r.set_al('$');
}

void Version(Machine& m, Regs& r) {
  r.set_al(m.profile().dos_major);
  r.set_ah(m.profile().dos_minor);
  r.bx = 0;
  r.cx = 0;
}

}  // namespace

void InstallDosConsole(DosKernel& dos) {
  dos.Register(0x02, PutChar);
  dos.Register(0x09, PrintString);
  dos.Register(0x30, Version);
}

}  // namespace vt
