#pragma once
#include <cstdint>

namespace vt {
class Machine;
}

namespace vt::rt {

// What runs a program's floating-point operations: the numeric coprocessor or the run
// time's software emulation.
enum class FloatUnit : uint8_t { kCoprocessor, kEmulator };

// The run time's choice, made once at program start from the variable "87" (nullptr when
// it is not set) and the machine:
//   value beginning with Y or y: the coprocessor if the chip answers the probe;
//   any other value: always the emulator;
//   not set: the coprocessor if the BIOS equipment list (INT 11h bit 1) reports one and
//   the chip answers the probe, else the emulator.
FloatUnit ChooseFloatUnit(Machine& machine, const char* variable87);
// The same choice from this program's environment.
FloatUnit ChooseFloatUnitFromEnvironment(Machine& machine);

// The coprocessor probe: whether the machine's chip answers FNINIT/FNSTSW.
bool CoprocessorAnswersProbe(Machine& machine);
// INT 11h, bit 1 of the equipment word.
bool BiosReportsCoprocessor(Machine& machine);

}  // namespace vt::rt
