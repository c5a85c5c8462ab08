#pragma once
#include <stdexcept>
#include <string>

namespace vt {
class Machine;
namespace bios_system {

// A reset the BIOS does not return from: a full restart of the machine.
struct Rebooted : std::runtime_error {
  explicit Rebooted(const std::string& why) : std::runtime_error("machine rebooted: " + why) {}
};

// INT 15h functions 87h (block move through a descriptor table), 88h (extended memory
// size) and 89h (switch to 16-bit protected mode). An 8086-class processor has none of
// them: carry set, AH = 86h, and AX left as it was for function 88h.
void Install(Machine& machine);

// What the BIOS does after the processor's reset line was pulsed: with shutdown code
// 5 (end of interrupt first) or 0Ah in CMOS register 0Fh it jumps through 0040:0067
// (a ResetLandingFn); any other code restarts the machine (Rebooted).
void ResumeAfterReset(Machine& machine);

}  // namespace bios_system
}  // namespace vt
