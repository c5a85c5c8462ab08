#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/cpu/cpu.h"
#include "platform/machine.h"

namespace vt::cpu {

// Machine code from NASM source (BITS 16), assembled for the test.
std::vector<uint8_t> Assemble(const std::string& source);

// A machine with a processor in real mode: code at 2000:0000, stack at 3000:FFFE,
// DS and ES at 4000h. Run() assembles a snippet there and far-calls it; a snippet
// ends with RETF. Every test runs on both engines (the parameter).
class CpuTest : public testing::TestWithParam<Engine> {
 protected:
  static constexpr uint16_t kCode = 0x2000, kStack = 0x3000, kData = 0x4000;

  void SetUp() override;
  RunResult Run(const std::string& source);
  void Place(uint32_t linear, const std::vector<uint8_t>& bytes);
  uint16_t Flags() const { return cpu_->flags(); }

  std::unique_ptr<Machine> machine_;
  std::unique_ptr<Cpu> cpu_;
  uint16_t code_value_ = kCode;  // CS value Run() calls (a selector in protected mode)
};

// "Interpreter", "Translator": test names by engine.
std::string EngineTestName(const testing::TestParamInfo<Engine>& info);

}  // namespace vt::cpu
