#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cpu/cpu.h"
#include "tools/conformance/moo_file.h"
#include "tools/conformance/suite_metadata.h"

namespace vt {
class Machine;
}

namespace vt::conformance {

// One register, flag word or memory byte that came out other than on the chip.
struct Difference {
  std::string what;  // "ax", "flags", "ram 0F1234", "stray 0F1235" (a byte the chip left alone)
  uint32_t expected = 0, got = 0;
};

struct Outcome {
  enum End {
    kHalted,       // reached a HALT
    kFault,        // the engine stopped at a processor exception
    kHostReturn,   // a far return to the host's return address 0000:0000
    kStopped,      // did not halt: stopped after the runaway limit
    kNoHaltPlace,  // the instruction ends inside itself: no room for the ending HALT
    kError,        // the engine threw
  };
  End end = kHalted;
  uint8_t fault = 0;          // kFault: its vector
  int host_services = 0;      // interrupt services of the host the run called
  std::string error;          // kError: what was thrown
  std::vector<Difference> differences;
  // The interpreter's modelled clocks of the instruction, counted as the capture counts
  // them (0 on the translator, which does not count).
  uint32_t cycles = 0;

  bool passed() const { return end == kHalted && host_services == 0 && differences.empty(); }
  // The kind of failure in a few words, for grouping failures: how the run ended
  // ("fault 13", "host INT") or what differs ("regs flags ram", "stray writes").
  std::string Signature() const;
  // The flag bits that came out other than on the chip.
  uint16_t FlagsDiffering() const;
  // Every difference, expected and got, on one line.
  std::string Details() const;
};

// "OF,CF": the names of FLAGS bits.
std::string FlagNames(uint16_t bits);

// Runs single-instruction tests of one suite on a machine of that processor, one test
// after another on the same machine: the test's registers and memory in, a run on the
// chosen engine until the instruction's end (marked with HLT), the final state compared.
// Memory the tests do not name holds HLT, so that a stray jump ends at once. Only one
// runner (one machine) per process.
class SingleStepRunner {
 public:
  explicit SingleStepRunner(Suite suite);
  ~SingleStepRunner();
  SingleStepRunner(const SingleStepRunner&) = delete;
  SingleStepRunner& operator=(const SingleStepRunner&) = delete;

  // `facts`: the test's form as the suite's metadata gives it (for the mask of the
  // undefined flags).
  Outcome Run(const MooTest& test, const FormFacts& facts, cpu::Engine engine);
  // The exception the chip raised in a test, if any (the 80286 captures name it; on the
  // 8086 a divide error shows as a jump through vector 0).
  std::optional<uint8_t> ChipException(const MooTest& test) const;
  // Whether the instruction reads or writes the bytes where the next one starts, which
  // the chip has fetched already: the run's end marker cannot go there unseen.
  bool UsesItsNextBytes(const MooTest& test) const;

 private:
  uint32_t Linear(uint16_t segment, uint32_t offset) const { return ((uint32_t(segment) << 4) + offset) & address_mask_; }
  cpu::Cpu& CpuFor(cpu::Engine engine);
  void LoadState(cpu::Cpu& cpu, const CpuSnapshot& initial);
  void Compare(const MooTest& test, const FormFacts& facts, const cpu::Cpu& cpu, Outcome& out);
  // Where the chip's run ended, marked with a HLT.
  uint32_t HaltAddress(const MooTest& test) const;
  // Where the instruction's exception pushed the flags, if it raised one.
  std::optional<uint32_t> PushedFlagsAddress(const MooTest& test) const;
  void WatchForRunaways();
  // The clocks the capture of `test` holds for an instruction the model gives `counted`
  // clocks, the ending HLT's included.
  uint32_t AsCaptured(const MooTest& test, uint64_t counted) const;

  Suite suite_;
  uint32_t address_mask_;
  std::unique_ptr<Machine> machine_;
  std::unique_ptr<cpu::Cpu> interpreter_, translator_;
  cpu::CpuState reset_state_;
  uint64_t tests_run_ = 0;
  // The runaway watch: the test running now (0: none) on which processor.
  std::atomic<uint64_t> running_{0};
  std::atomic<cpu::Cpu*> running_cpu_{nullptr};
  std::atomic<bool> quit_{false};
  std::thread watch_;
};

}  // namespace vt::conformance
