// FPUMILL.EXE as the shell starts it: a child on the parent's machine that writes its
// score at the segment:offset of its command line. Quick runs (one tick) on the real
// clock keep these short.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/program_exec.h"
#include "platform/machine.h"

namespace vt {
namespace {

std::string FpumillPath() { return Machine::ProgramDirectory() + "/FPUMILL.EXE"; }

// Runs FPUMILL.EXE by hand (no machine to attach to); returns its output and exit code.
std::pair<std::string, int> RunByHand(const std::string& arguments) {
  const std::string command = "env -u VT_MACHINE_FD " + FpumillPath() + " " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char chunk[256];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, n);
  const int status = pclose(pipe);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(FpumillByHand, PrintsTheNoticeAndExitsZero) {
  for (const char* arguments : {"", "1235 1024 4660 0", "x"}) {
    SCOPED_TRACE(arguments);
    const auto [output, code] = RunByHand(arguments);
    EXPECT_EQ(output, "Don't run this program.  Run VANTOR instead.");
    EXPECT_EQ(code, 0);
  }
}

class FpumillChildTest : public testing::Test {
 protected:
  void SetUp() override {
    unsetenv("87");
    machine_ = Machine::Create(MachineProfile{});
    machine_->set_quick_factor(182);
  }
  void TearDown() override { machine_.reset(); }

  ProgramExec::Outcome Spawn(const std::vector<std::string>& args, const std::vector<std::string>* env = nullptr) {
    std::vector<std::string> argv{"FPUMILL.EXE"};
    argv.insert(argv.end(), args.begin(), args.end());
    return ProgramExec::Run(*machine_, "FPUMILL.EXE", argv, env);
  }
  // A result variable at seg:off (any alignment), preset to a pattern.
  void Preset(FarPtr p) { machine_->memory().Write<uint32_t>(machine_->memory().Linear(p), 0x5A5A5A5A); }
  uint32_t Read(FarPtr p) { return machine_->memory().Read<uint32_t>(machine_->memory().Linear(p)); }
  uint64_t Read64(FarPtr p) { return machine_->memory().Read<uint64_t>(machine_->memory().Linear(p)); }
  FarPtr Block(uint16_t paragraphs) { return FarPtr{0, machine_->mcb().Allocate(paragraphs, machine_->psp()).value}; }

  std::unique_ptr<Machine> machine_;
};

TEST_F(FpumillChildTest, WritesItsScoreAtSegmentAndOffset) {
  const FarPtr block = Block(4);
  const FarPtr result = block + 6;
  Preset(result);
  Preset(result + 4);
  Preset(result + 8);
  const auto outcome = Spawn({"1234", "1024", std::to_string(result.seg), std::to_string(result.off)});
  ASSERT_EQ(outcome.status, ProgramExec::kStarted);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_GT(Read64(result), 0u);
  // All 64 bits are written, whatever the host's speed puts in the high half.
  EXPECT_NE(Read(result + 4), 0x5A5A5A5Au);
  EXPECT_EQ(Read(result + 8), 0x5A5A5A5Au);  // and no more
}

// On a virtual clock that moves one timer count per read, a tick takes 65536 passes: the
// score is then above 2^32 on any host, and is written whole.
TEST_F(FpumillChildTest, AScoreAbove32BitsIsWrittenWhole) {
  machine_ = nullptr;
  MachineProfile profile;
  profile.virtual_clock = true;
  machine_ = Machine::Create(profile);
  machine_->set_quick_factor(182);
  machine_->SetVirtualStepPerRead(1);
  const FarPtr result = Block(1);
  Preset(result);
  Preset(result + 4);
  ASSERT_EQ(Spawn({"1234", "64", std::to_string(result.seg), "0"}).status, ProgramExec::kStarted);
  EXPECT_GT(Read64(result), uint64_t(1) << 32);
  EXPECT_NE(Read(result + 4), 0x5A5A5A5Au);
}

TEST_F(FpumillChildTest, NegativeSegmentTextReachesSegmentsFrom8000h) {
  // Own conventional memory up to past 8000h, then aim at 8000:0010.
  Block(0x8000);
  const FarPtr result{0x0010, 0x8000};
  Preset(result);
  const auto outcome = Spawn({"1234", "64", "-32768", "16"});
  ASSERT_EQ(outcome.status, ProgramExec::kStarted);
  EXPECT_NE(Read(result), 0x5A5A5A5Au);
}

TEST_F(FpumillChildTest, WritesNothingWithoutSegmentOrOffset) {
  const FarPtr block = Block(1);
  Preset(block);
  const uint32_t vector0_before = Read(FarPtr{0, 0});
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"1234", "64", std::to_string(block.seg)}, {"1234", "64"}, {"1234"}}) {
    ASSERT_EQ(Spawn(args).status, ProgramExec::kStarted);
    EXPECT_EQ(Read(block), 0x5A5A5A5Au);
    EXPECT_EQ(Read(FarPtr{0, 0}), vector0_before);
  }
}

TEST_F(FpumillChildTest, EightySevenEqualsNEmulatesFarSlowerThanTheCoprocessor) {
  machine_->set_quick_factor(18);  // ten ticks: enough passes for a fair comparison
  const FarPtr block = Block(1);
  const std::string seg = std::to_string(block.seg);
  const std::vector<std::string> emulation{"87=N", "87=N"};
  // Each score whole, in 64 bits of its own: a fast host's passes 2^32.
  ASSERT_EQ(Spawn({"1234", "1024", seg, "0"}, &emulation).status, ProgramExec::kStarted);
  ASSERT_EQ(Spawn({"1234", "1024", seg, "8"}).status, ProgramExec::kStarted);
  const uint64_t emulated = Read64(block), coprocessor = Read64(block + 8);
  EXPECT_GT(emulated, 0u);
  EXPECT_LT(emulated * 10, coprocessor);
}


}  // namespace
}  // namespace vt
