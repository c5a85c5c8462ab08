#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/code/code_table.h"
#include "platform/cpu/native_protected_mode.h"
#include "platform/cpu/processor_model.h"
#include "platform/cpu/regs.h"
#include "platform/devices/io_bus.h"
#include "platform/dos/dos_kernel.h"
#include "platform/memory/machine_memory.h"
#include "platform/memory/memory_bus.h"
#include "platform/memory/mcb_chain.h"
#include "platform/profile/fault_injector.h"
#include "platform/profile/machine_profile.h"
#include "platform/time/machine_clock.h"
#include "platform/time/period_clock.h"

namespace vt {

struct Board;
class Cmos;
class DriveMap;
class Keyboard;
class KeyboardController;
class MachineOwnership;
class Pic;
class Pit;
class SystemControlPort;
class VideoSystem;
class XmsDriver;

// A register-level interrupt or service handler.
using InterruptHandler = void(Regs&);
// Where the BIOS jumps through 0040:0067 after a reset with shutdown code 5 or 0Ah.
using ResetLandingFn = void();

class Machine;
// The machine of this process (Machine::Current); visible to the modules, which hide
// their own symbols.
[[gnu::visibility("default")]] extern Machine* current_machine;

// The PC: memory, code table, ports, clock, and the chips and services of its board
// (platform/board_map.cpp). One per process, reached with Machine::Current(). The
// machine's owner (the shell, or a program run by hand) lays out memory and delivers
// the timer interrupt; a child program attaches to its parent's machine and shares
// all of it.
class alignas(64) Machine {
 public:
  // Segments of the fixed memory map.
  static constexpr uint16_t kBiosDataSegment = 0x0040;
  static constexpr uint16_t kFirstMcb = 0x0100;
  static constexpr uint16_t kBiosRomSegment = 0xF000;
  // Environment variable through which a child inherits the machine descriptor.
  static constexpr const char* kMachineFdVariable = "VT_MACHINE_FD";
  // Environment variable naming the PSP block the shell made for a child.
  static constexpr const char* kPspVariable = "VT_PSP";

  // The machine this process owns.
  static std::unique_ptr<Machine> Create(const MachineProfile& profile);
  // The machine of the parent, when this process inherited one; nullptr otherwise.
  static std::unique_ptr<Machine> AttachInherited();
  // For a program: its parent's machine, or a private default machine when run by hand.
  static std::unique_ptr<Machine> ForProgram();
  // Inline: every DOS and BIOS call of a timed loop starts here.
  static Machine& Current() {
    if (!current_machine) [[unlikely]] NoMachine();
    return *current_machine;
  }
  static bool Exists() { return current_machine != nullptr; }
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  MachineMemory& memory() { return memory_; }
  CodeTable& code() { return code_; }
  IoBus& io() { return io_; }
  MachineClock& clock() { return clock_; }
  Pit& pit();
  Pic& pic();
  Keyboard& keyboard();
  McbChain& mcb() { return mcb_; }
  FaultInjector& faults() { return faults_; }
  DosKernel& dos() { return *dos_; }
  DriveMap& drives() { return *drives_; }
  // The address space as the processor sees it (RAM and device windows) and the
  // display adapters behind the video windows.
  MemoryBus& bus() { return bus_; }
  VideoSystem& video();
  const MachineProfile& profile() const { return profile_; }
  bool owner() const { return owner_; }
  // PSP segment of this process: the owner of the memory blocks it allocates.
  uint16_t psp() const { return psp_; }

  // Interrupts: the vector table at 0000:0000 holds FarProcs. Inline, so that a DOS
  // call in a timed loop reaches its handler with no frame of its own in between.
  // INT 21h through DOS's own vector goes straight to the kernel's dispatch while the
  // kernel is that vector's built-in handler.
  void Int(uint8_t n, Regs& regs) {
    FarProc vector;
    std::memcpy(&vector, memory_.base() + uint32_t(n) * 4, sizeof vector);
    if (vector == BuiltinVector(n)) {
      if (n == kDosVector && dos_builtin_.load(std::memory_order_relaxed)) {
        CodeTable::SegmentScope scope(code_, vector.seg);
        return dos_->Dispatch(regs);
      }
      if (InterruptHandler* handler = builtin_handlers_[n].load(std::memory_order_acquire)) {
        CodeTable::SegmentScope scope(code_, vector.seg);
        return handler(regs);
      }
    }
    IntThroughCodeTable(n, vector, regs);
  }
  static constexpr uint8_t kDosVector = 0x21;
  // Whether vector n leads into guest code: neither its built-in handler nor a host
  // function this process knows.
  bool VectorIsGuestCode(uint8_t n) const {
    FarProc vector;
    std::memcpy(&vector, memory_.base() + uint32_t(n) * 4, sizeof vector);
    return !(vector == BuiltinVector(n)) && code_.Resolve<InterruptHandler>(vector) == nullptr;
  }
  FarProc Vector(uint8_t n);
  void SetVector(uint8_t n, FarProc handler);
  // The fixed address of vector n's built-in handler, the same in every process.
  static constexpr FarProc BuiltinVector(uint8_t n) {
    return FarProc{uint16_t(0xE000 + n * 4), kBiosRomSegment};
  }
  void SetBuiltinHandler(uint8_t n, InterruptHandler* handler);
  // INT 21h's built-in handler: the kernel's dispatch (which Int calls directly).
  static void DosCall(Regs& regs);

  // The processor's interrupt flag, as cli/sti set it. Once cli returns, no timer
  // interrupt handler is running on another thread, and none starts until sti.
  void DisableInterrupts();
  void EnableInterrupts();
  bool InterruptsEnabled() const { return interrupts_enabled_; }

  // Virtual clock: moves time on and delivers the timer interrupts that fall due.
  void AdvanceClock(uint64_t pit_counts);
  void AdvanceTicks(uint32_t ticks) { AdvanceClock(uint64_t(ticks) * MachineClock::kCountsPerTick); }
  // Virtual clock: time moves on by this much at every BIOS time-of-day read.
  void SetVirtualStepPerRead(uint64_t pit_counts) { memory_.state().virtual_counts_per_read = pit_counts; }
  // Virtual clock in a shell run: time moves on by `microseconds` at every clock read
  // and every DOS call, so that every timed loop ends and a run repeats to the digit.
  void SetVirtualClockStep(uint32_t microseconds);
  // Virtual clock: moves time on to the next tick boundary (not at all on one), so that
  // what runs next starts from the same state of the clock whatever ran before.
  void AdvanceToTickBoundary();
  // A program read the clock (INT 1Ah, or the tick count in the BIOS data area).
  void VirtualClockRead();
  // A DOS call was made.
  void VirtualClockCall();
  // Period clock: the machine did `cycles` processor clocks of work; time moves on by
  // their duration and the timer interrupts that fall due are delivered. Nothing on
  // the other clocks.
  void ChargeCycles(uint64_t cycles) {
    if (clock_.IsPeriod()) ChargePeriodCycles(cycles);
  }
  // Period clock: a span of modelled time that is not the processor's (a disk's
  // mechanics, a device's wait).
  void ChargeNanoseconds(uint64_t nanoseconds) {
    if (clock_.IsPeriod()) ChargePeriodCycles(PeriodClock(memory_.state()).CyclesIn(nanoseconds));
  }
  PeriodClock period_clock() { return PeriodClock(memory_.state()); }
  // Delivers every IRQ0 that is due and allowed; the timer thread calls it too.
  void DeliverDueTimerInterrupts();

  // The data segment of the native code running on this thread (DS).
  static uint16_t ds();
  static void set_ds(uint16_t segment);

  // Scale for minimum times of a quick run (1 in a full run).
  uint32_t quick_factor() { return memory_.state().quick_factor; }
  void set_quick_factor(uint32_t factor) { memory_.state().quick_factor = factor ? factor : 1; }

  // Where programs and modules are found (ProgramFiles::programs).
  static std::string ProgramDirectory();

  // Memory configuration and the chips behind it: the processor model, its protection
  // state for native code, CMOS, keyboard controller (A20, reset line), port 61h, the
  // XMS driver (nullptr when the profile has none).
  const ProcessorModel& processor() const { return processor_; }
  NativeProtectedMode& protected_mode() { return protected_mode_; }
  Cmos& cmos();
  KeyboardController& keyboard_controller();
  SystemControlPort& system_control_port();
  XmsDriver* xms();
  // Extended memory above 1 MiB in KB as the CMOS and INT 15h function 88h report it
  // (0 with an XMS driver, which takes it all).
  uint16_t cmos_extended_kb() const;
  uint16_t bios_extended_kb() const;
  // The processor's reset line (keyboard controller command FEh): real mode again, the
  // interrupt controllers' bases as the BIOS sets them, then the BIOS's shutdown code.
  void PulseReset();

 private:
  Machine(MachineMemory memory, const MachineProfile& profile, bool owner, const std::string& scratch_root);
  void LayOutMemory();
  [[gnu::noinline]] void IntThroughCodeTable(uint8_t n, FarProc vector, Regs& regs);
  void StartTimer();
  void StopTimer();
  void ChargePeriodCycles(uint64_t cycles);
  [[noreturn]] static void NoMachine();

  // First, in one cache line: what every DOS call reads (guest memory for the vector,
  // the kernel and whether it is INT 21h's built-in handler, whether any fault is planned).
  MachineMemory memory_;
  MachineClock clock_;
  std::unique_ptr<DosKernel> dos_;
  std::atomic<bool> dos_builtin_{false};
  FaultInjector faults_;
  MachineProfile profile_;
  bool owner_;
  uint16_t psp_ = 0;
  CodeTable code_;
  IoBus io_;
  McbChain mcb_;
  std::unique_ptr<DriveMap> drives_;
  MemoryBus bus_;
  // The built-in handlers by vector: a vector that holds its built-in address is
  // called through here, without a code table lookup.
  std::array<std::atomic<InterruptHandler*>, 256> builtin_handlers_{};
  std::atomic<bool> interrupts_enabled_{true};
  std::recursive_mutex irq_mutex_;
  std::thread timer_;
  std::atomic<bool> timer_stop_{false};
  // The owner's scratch directory and drive locks (nullptr in an attached program).
  std::unique_ptr<MachineOwnership> ownership_;

  ProcessorModel processor_;
  NativeProtectedMode protected_mode_;
  // The chips, wired by the board map.
  std::unique_ptr<Board> board_;
};

// Sets DS for a scope: the native form of `push ds; mov ds, seg ... pop ds`.
class DataSegmentScope {
 public:
  explicit DataSegmentScope(uint16_t segment) : saved_(Machine::ds()) { Machine::set_ds(segment); }
  ~DataSegmentScope() { Machine::set_ds(saved_); }
  DataSegmentScope(const DataSegmentScope&) = delete;
  DataSegmentScope& operator=(const DataSegmentScope&) = delete;

 private:
  uint16_t saved_;
};

}  // namespace vt
