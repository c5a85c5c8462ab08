// DOS functions 25h (set interrupt vector) and 35h (get interrupt vector).
#include "platform/dos/dos_kernel.h"
#include "platform/machine.h"

namespace vt {
namespace {

void SetVector(Machine& m, Regs& r) {
  m.SetVector(r.al(), FarProc{r.dx, r.ds});
  DosKernel::Succeed(r);
}

void GetVector(Machine& m, Regs& r) {
  const FarProc v = m.Vector(r.al());
  r.bx = v.off;
  r.es = v.seg;
  DosKernel::Succeed(r);
}

}  // namespace

void InstallDosVectors(DosKernel& dos) {
  dos.Register(0x25, SetVector);
  dos.Register(0x35, GetVector);
}

}  // namespace vt
