// DOS console output: 02h (character), 09h (print "$"-terminated string), 30h (version).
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

void PrintString(Machine& m, Regs& r) {
  const uint32_t start = m.memory().Linear(FarPtr{r.dx, r.ds});
  // At most one segment's worth; a missing "$" ends at the segment's end.
  for (uint32_t i = 0; i < 0x10000; ++i) {
    const char c = m.memory().Read<char>(start + i);
    if (c == '$') break;
    std::fputc(c, stdout);
  }
  std::fflush(stdout);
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
