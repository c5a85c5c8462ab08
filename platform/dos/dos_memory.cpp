// DOS memory functions 48h (allocate), 49h (free) and 4Ah (resize) on the MCB chain.
#include "platform/dos/dos_kernel.h"
#include "platform/machine.h"

namespace vt {
namespace {

void Allocate(Machine& m, Regs& r) {
  // BX is the size wanted in paragraphs; the block is requested for the current PSP as owner.
  const auto result = m.mcb().Allocate(r.bx, m.psp());
  if (result.error != McbChain::kOk) {
    // BX carries the chain's value only when memory runs short; other errors return 0 there.
    r.bx = result.error == McbChain::kInsufficient ? result.value : 0;
    DosKernel::Fail(r, result.error);
    return;
  }
  r.ax = result.value;
  DosKernel::Succeed(r);
}

void Free(Machine& m, Regs& r) {
  const uint16_t error = m.mcb().Free(r.es);
  if (error != McbChain::kOk) return DosKernel::Fail(r, error);
  DosKernel::Succeed(r);
}

void Resize(Machine& m, Regs& r) {
  const auto result = m.mcb().Resize(r.es, r.bx);
  if (result.error != McbChain::kOk) {
    // Unlike in Allocate, other errors leave the caller's BX as it was.
    if (result.error == McbChain::kInsufficient) r.bx = result.value;
    DosKernel::Fail(r, result.error);
    return;
  }
  DosKernel::Succeed(r);
}

}  // namespace

// All three handlers work on the machine's one MCB chain.
void InstallDosMemory(DosKernel& dos) {
  dos.Register(0x48, Allocate);
  dos.Register(0x49, Free);
  dos.Register(0x4A, Resize);
}

}  // namespace vt
