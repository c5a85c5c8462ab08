#include "platform/dos/dos_kernel.h"

#include <cstdio>

#include "platform/machine.h"

namespace vt {

void DosKernel::Dispatch(Regs& regs) {
  const uint8_t function = regs.ah();
  machine_.VirtualClockCall();
  if (!machine_.faults().empty()) {
    char kind[8];
    std::snprintf(kind, sizeof kind, "dos.%02X", function);
    if (auto code = machine_.faults().Hit(kind)) {
      Fail(regs, uint16_t(*code ? *code : kInvalidFunction));
      return;
    }
  }
  if (!functions_[function]) {
    Fail(regs, kInvalidFunction);
    return;
  }
  functions_[function](machine_, regs);
}

}  // namespace vt
