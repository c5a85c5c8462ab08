#include "platform/dos/dos_kernel.h"

#include <cstdio>

#include "platform/machine.h"
#include "platform/time/period_services.h"

namespace vt {

DosKernel::DosKernel(Machine& machine) : machine_(machine), virtual_clock_(machine.clock().IsVirtual()) {
  functions_.fill(nullptr);
}

bool DosKernel::FailedByProfile(uint8_t function, Regs& regs) {
  char kind[8];
  std::snprintf(kind, sizeof kind, "dos.%02X", function);
  const auto code = machine_.faults().Hit(kind);
  if (code) Fail(regs, uint16_t(*code ? *code : kInvalidFunction));
  return code.has_value();
}

void DosKernel::Dispatch(Regs& regs) {
  const uint8_t function = regs.ah();
  // The host's own calls (the shell's bookkeeping) take no time of the programs it runs.
  if (virtual_clock_ && !machine_.faults().FromHost()) {
    machine_.VirtualClockCall();
    period_services::Charge(machine_, period_services::Service::kDosCall);
  }
  if (!machine_.faults().empty() && FailedByProfile(function, regs)) return;
  if (!functions_[function]) {
    Fail(regs, kInvalidFunction);
    return;
  }
  functions_[function](machine_, regs);
}

}  // namespace vt
