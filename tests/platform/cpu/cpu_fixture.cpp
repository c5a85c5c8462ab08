#include "tests/platform/cpu/cpu_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vt::cpu {

std::vector<uint8_t> Assemble(const std::string& source) {
  char dir[] = "/tmp/cpu-test-XXXXXX";
  if (!mkdtemp(dir)) throw std::runtime_error("no temporary directory");
  const std::string src = std::string(dir) + "/snippet.asm", bin = std::string(dir) + "/snippet.bin";
  std::ofstream(src) << "BITS 16\nCPU 286\n" << source << "\n";
  const std::string command = std::string(VT_NASM) + " -f bin -o " + bin + " " + src;
  const int status = std::system(command.c_str());
  std::ifstream in(bin, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove_all(dir);
  if (status != 0) throw std::runtime_error("nasm failed on: " + source);
  return bytes;
}

void CpuTest::SetUp() {
  MachineProfile profile;
  profile.virtual_clock = true;
  profile.extended_kb = 1024;
  machine_ = Machine::Create(profile);
  cpu_ = std::make_unique<Cpu>(*machine_, GetParam());
  ASSERT_FALSE(cpu_->LoadSegment(kSS, kStack));
  ASSERT_FALSE(cpu_->LoadSegment(kDS, kData));
  ASSERT_FALSE(cpu_->LoadSegment(kES, kData));
  cpu_->set_reg(kSP, 0xFFFE);
}

void CpuTest::Place(uint32_t linear, const std::vector<uint8_t>& bytes) {
  std::memcpy(machine_->memory().Span(linear, uint32_t(bytes.size())), bytes.data(), bytes.size());
  cpu_->FlushCode();
}

std::string EngineTestName(const testing::TestParamInfo<Engine>& info) {
  return info.param == Engine::kTranslator ? "Translator" : "Interpreter";
}

RunResult CpuTest::Run(const std::string& source) {
  Place(uint32_t(kCode) * 16, Assemble(source));
  return cpu_->CallFar(code_value_, 0, {});
}

}  // namespace vt::cpu
