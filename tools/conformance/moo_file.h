#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vt::conformance {

// Registers of a MOO state record, in the order of its presence bitmask.
enum MooReg : uint8_t { kAx, kBx, kCx, kDx, kCs, kSs, kDs, kEs, kSp, kBp, kSi, kDi, kIp, kFlags, kMooRegCount };
// "ax", "bx", ... "flags".
const char* MooRegName(MooReg r);

struct RamByte {
  uint32_t address = 0;
  uint8_t value = 0;
};

// Processor state before or after a test. A final state holds only what changed.
struct CpuSnapshot {
  uint16_t present = 0;  // bit r: regs[r] is given
  std::array<uint16_t, kMooRegCount> regs{};
  std::vector<RamByte> ram;

  bool Has(MooReg r) const { return present & (1u << r); }
};

// An exception the instruction raised, and where the flags it pushed lie.
struct MooException {
  uint8_t number = 0;
  uint32_t flag_address = 0;
};

// One hardware-captured execution of one instruction.
struct MooTest {
  uint32_t index = 0;
  std::string name;           // disassembly
  std::vector<uint8_t> bytes;  // the instruction (and, on the 80286, the HALT after it)
  CpuSnapshot initial, final;
  uint32_t cycles = 0;  // bus cycles the capture recorded
  std::array<uint8_t, 20> hash{};
  std::optional<MooException> exception;
  // The instruction form (the suite file's name, "80.3"); set by subset files, which
  // hold many forms.
  std::string form;

  // The value of a register after the test (the final state, else the initial one).
  uint16_t FinalReg(MooReg r) const { return final.Has(r) ? final.regs[r] : initial.regs[r]; }
  std::string HashText() const;
};

struct MooFile {
  std::string cpu;  // the header's processor name ("8086", "C286")
  std::vector<MooTest> tests;
};

// Reads a MOO file, gzip-compressed or not; throws std::runtime_error on a malformed one.
MooFile ReadMooFile(const std::string& path);
MooFile ParseMoo(std::span<const uint8_t> data);
// Writes a gzip-compressed MOO file. Cycle states are not kept: a test's cycle count
// goes into a CYCN chunk (uint32), its form into a FORM chunk (length-prefixed text).
void WriteMooFile(const std::string& path, const MooFile& file);

}  // namespace vt::conformance
