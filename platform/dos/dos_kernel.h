#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/cpu/regs.h"

namespace vt {

class Machine;

// INT 21h: one handler per function number in AH. Services register themselves
// (memory, clock, vectors, console, files, ...); an unregistered function answers
// with carry set and error 1 (invalid function). A profile fault "dos.XX" (XX the
// function in upper-case hex) fails the call with its code as the DOS error.
class DosKernel {
 public:
  using Function = void (*)(Machine&, Regs&);
  static constexpr uint16_t kInvalidFunction = 1;

  explicit DosKernel(Machine& machine);
  void Register(uint8_t function, Function handler) { functions_[function] = handler; }
  void Dispatch(Regs& regs);

  static void Fail(Regs& regs, uint16_t error) {
    regs.ax = error;
    regs.set_carry(true);
  }
  static void Succeed(Regs& regs) { regs.set_carry(false); }

 private:
  // A profile fault "dos.XX" for this call: fails it and returns true. Out of line, so
  // a call without faults sets up no more than the dispatch.
  [[gnu::noinline]] bool FailedByProfile(uint8_t function, Regs& regs);

  Machine& machine_;
  const bool virtual_clock_;  // the machine's clock kind, set before the machine is made
  std::array<Function, 256> functions_;
};

// Installers of the services, each in its own file.
void InstallDosMemory(DosKernel& dos);
void InstallDosClock(DosKernel& dos);
void InstallDosVectors(DosKernel& dos);
void InstallDosConsole(DosKernel& dos);

// Days since 1980-01-01 of a date (the form DOS keeps its date in).
uint32_t DosDayForDate(int year, unsigned month, unsigned day);

}  // namespace vt
