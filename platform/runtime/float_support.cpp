#include "platform/runtime/float_support.h"

#include <cstdlib>

#include "platform/machine.h"

namespace vt::rt {

bool CoprocessorAnswersProbe(Machine& machine) { return machine.profile().fpu; }

bool BiosReportsCoprocessor(Machine& machine) {
  Regs r;
  machine.Int(0x11, r);
  return (r.ax & 0x0002) != 0;
}

FloatUnit ChooseFloatUnit(Machine& machine, const char* variable87) {
  bool use_coprocessor;
  if (variable87 == nullptr)
    use_coprocessor = BiosReportsCoprocessor(machine) && CoprocessorAnswersProbe(machine);
  else if (variable87[0] == 'Y' || variable87[0] == 'y')
    use_coprocessor = CoprocessorAnswersProbe(machine);
  else
    use_coprocessor = false;
  return use_coprocessor ? FloatUnit::kCoprocessor : FloatUnit::kEmulator;
}

FloatUnit ChooseFloatUnitFromEnvironment(Machine& machine) {
  return ChooseFloatUnit(machine, std::getenv("87"));
}

}  // namespace vt::rt
