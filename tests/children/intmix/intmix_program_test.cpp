// The four programs: their timed run on the virtual clock, the result block and its
// mapping in protected mode, the extender's failures, and the programs as the shell
// starts them.
#include <cstdio>
#include <cstring>
#include <optional>

#include "children/intmix/intmix_program.h"
#include "platform/bios/bios_data_area.h"
#include "platform/dos/program_exec.h"
#include "tests/children/intmix/intmix_fixture.h"

namespace vt::intmix {
namespace {

constexpr uint32_t kMarker = IntmixProgram::kMarker;

class IntmixProgramTest : public testing::TestWithParam<MixVariant> {
 protected:
  void Start(MachineProfile profile = {}) {
    machine_ = VirtualMachine(profile);
    image_ = MixImage::Embedded(MixImageBytes(GetParam()));
    const uint16_t bytes = LoadedMix::DataBytes(*image_);
    data_ = machine_->mcb().Allocate(uint16_t(bytes / 16), machine_->psp()).value;
    std::memset(machine_->memory().Span(FarPtr{0, data_}, bytes), 0, bytes);
    program_ = std::make_unique<IntmixProgram>(*machine_, GetParam(), *image_, data_);
    block_ = FarPtr{0, machine_->mcb().Allocate(16, machine_->psp()).value};
    Block() = 0x5A5A5A5A;
  }
  void TearDown() override {
    program_.reset();
    machine_.reset();
  }
  uint32_t& Block(uint16_t offset = 0) { return machine_->memory().at<uint32_t>(block_ + offset); }
  uint32_t Address(uint16_t offset = 0) const { return uint32_t(block_.seg) << 16 | offset; }
  // Ticks each timed unit takes: 7 units of 26 ticks make 182 in the small mix; in the
  // large mix 6 units make 182 as 5 * 30 + 32.
  uint32_t TicksOfUnit(int16_t done) const {
    if (!IsLarge(GetParam())) return 26;
    return done == 5 ? 32 : 30;
  }
  // Steps 1-11 with units that take TicksOfUnit ticks of the virtual clock.
  uint32_t TimedRun() {
    EXPECT_EQ(program_->SetTickPointer(), 0);
    EXPECT_EQ(program_->SetResultPointer(Address()), 0);
    EXPECT_TRUE(program_->WriteResult(kMarker));
    program_->TimeUnits(IntmixProgram::kDuration, [&] {
      EXPECT_EQ(Block(), kMarker);
      program_->RunUnit();
      machine_->AdvanceTicks(TicksOfUnit(program_->globals().count));
    });
    const uint32_t score = program_->Score();
    program_->WriteResult(score);
    return score;
  }

  std::unique_ptr<Machine> machine_;
  std::optional<MixImage> image_;
  uint16_t data_ = 0;
  std::unique_ptr<IntmixProgram> program_;
  FarPtr block_;
};

TEST_P(IntmixProgramTest, ScoresTheUnitsTimedOnTheVirtualClock) {
  Start();
  const uint32_t score = TimedRun();
  EXPECT_EQ(program_->globals().count, IsLarge(GetParam()) ? 6 : 7);
  EXPECT_EQ(program_->globals().end - program_->globals().start, 182);
  EXPECT_EQ(score, IsLarge(GetParam()) ? 1800u : 34406u);
  EXPECT_EQ(Block(), score);
  EXPECT_EQ(Block(4), 0u);  // only the result's four bytes
}

TEST_P(IntmixProgramTest, RunAcrossMidnightStopsAfterItsTicksAndScoresTheSame) {
  MachineProfile profile;
  profile.start_time = "23:59:55";
  Start(profile);
  const uint32_t score = TimedRun();
  const IntmixGlobals& g = program_->globals();
  EXPECT_GT(g.start, g.end);  // the count went back to 0 on the way
  EXPECT_EQ(g.count, IsLarge(GetParam()) ? 6 : 7);
  EXPECT_EQ(score, IsLarge(GetParam()) ? 1800u : 34406u);
  // Reading the time did not lose the midnight for DOS.
  EXPECT_EQ(machine_->memory().Read<uint8_t>(bda::kMidnightFlag), 1);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, IntmixProgramTest,
                         testing::Values(MixVariant::kSmallReal, MixVariant::kSmallProtected,
                                         MixVariant::kLargeReal, MixVariant::kLargeProtected),
                         VariantName);

// The protected-mode programs reach the block through a 208-byte mapping; the 64-bit
// result fits at offsets up to 200.
using ProtectedProgramTest = IntmixProgramTest;

TEST_P(ProtectedProgramTest, ReachesTheBlockOnlyInsideItsMapping) {
  Start();
  ASSERT_EQ(program_->SetTickPointer(), 0);
  ASSERT_EQ(program_->SetResultPointer(Address(201)), 0);
  Block(200) = 0x11111111;
  EXPECT_FALSE(program_->WriteResult(kMarker));
  EXPECT_EQ(Block(200), 0x11111111u);
  ASSERT_EQ(program_->SetResultPointer(Address(200)), 0);
  EXPECT_TRUE(program_->WriteResult(0x123456789ull));
  EXPECT_EQ(Block(200), 0x23456789u);
  EXPECT_EQ(Block(204), 0x1u);
}

TEST_P(ProtectedProgramTest, ExtenderFailuresEndTheProgramBeforeAnyWrite) {
  struct Case {
    const char* fault;
    const char* message;
    int exit_code;
  } cases[] = {
      {"extender.biosseg", "DosBIOSSeg Error 8 ", 0},
      {"extender.maprealseg", "DosMapRealSeg - failure ", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    MachineProfile profile;
    profile.faults.push_back(FaultSpec{c.fault});
    Start(profile);
    char argument[16];
    std::snprintf(argument, sizeof argument, "%x", Address());
    const char* argv[] = {ProgramName(GetParam()), argument};
    testing::internal::CaptureStdout();
    const int code = program_->Run(2, argv);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(code, c.exit_code);
    EXPECT_EQ(Block(), 0x5A5A5A5Au);
    TearDown();
  }
}

INSTANTIATE_TEST_SUITE_P(ProtectedPrograms, ProtectedProgramTest,
                         testing::Values(MixVariant::kSmallProtected, MixVariant::kLargeProtected), VariantName);

TEST(DosExtenderTest, MapsRealModeSegmentsForTheirLength) {
  auto machine = VirtualMachine();
  DosExtender extender(*machine);
  const FarPtr variable{0, machine->mcb().Allocate(1, machine->psp()).value};
  EXPECT_EQ(extender.DosMapRealSeg(0x9000, 208, variable), DosExtender::kOk);
  const uint16_t selector = machine->memory().at<uint16_t>(variable);
  EXPECT_EQ(extender.Linear(selector, 204, 4, true), 0x90000u + 204);
  EXPECT_FALSE(extender.Linear(selector, 205, 4, true));
  EXPECT_EQ(extender.DosMapRealSeg(0xFFFF, 0x10000, variable), DosExtender::kOk);  // up into the HMA
  EXPECT_EQ(extender.DosMapRealSeg(0x9000, 0x10001, variable), DosExtender::kInvalidParameter);
  EXPECT_EQ(extender.DosMapRealSeg(0x9000, 0, variable), DosExtender::kInvalidParameter);
  EXPECT_EQ(extender.DosGetBiosSeg(variable), DosExtender::kOk);
  const uint16_t bios = machine->memory().at<uint16_t>(variable);
  EXPECT_EQ(extender.Linear(bios, 0x6C, 4, false), 0x46Cu);
}

// The programs as the shell starts them: a child on the parent's machine, on the real
// clock, in a quick run of one tick.
class SpawnedProgramTest : public testing::TestWithParam<MixVariant> {
 protected:
  void SetUp() override {
    machine_ = Machine::Create(MachineProfile{});
    machine_->set_quick_factor(182);
    block_ = FarPtr{0, machine_->mcb().Allocate(16, machine_->psp()).value};
  }
  void TearDown() override { machine_.reset(); }
  ProgramExec::Outcome Spawn(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), ProgramName(GetParam()));
    return ProgramExec::Run(*machine_, ProgramName(GetParam()), arguments, nullptr);
  }
  std::string AddressText(uint16_t offset) const {
    char text[16];
    std::snprintf(text, sizeof text, "%x", uint32_t(block_.seg) << 16 | offset);
    return text;
  }
  uint32_t& Block(uint16_t offset = 0) { return machine_->memory().at<uint32_t>(block_ + offset); }

  std::unique_ptr<Machine> machine_;
  FarPtr block_;
};

TEST_P(SpawnedProgramTest, WritesItsScoreIntoTheBlock) {
  Block(4) = 0x77777777;
  Block(8) = 0x77777777;
  const auto outcome = Spawn({AddressText(0)});
  ASSERT_EQ(outcome.status, ProgramExec::kStarted);
  EXPECT_EQ(outcome.exit_code, 0);
  const uint64_t score = uint64_t(Block(4)) << 32 | Block();
  EXPECT_GT(score, 0u);
  EXPECT_NE(Block(), kMarker);
  // The score's high half is written too, whatever the host's speed puts in it: 64 bits,
  // least significant first, and no more.
  EXPECT_NE(Block(4), 0x77777777u);
  EXPECT_EQ(Block(8), 0x77777777u);
}

TEST_P(SpawnedProgramTest, WithoutAnAddressWritesNothing) {
  Block() = 0x12345678;
  const uint32_t vector0 = machine_->memory().Read<uint32_t>(0);
  const auto outcome = Spawn({});
  ASSERT_EQ(outcome.status, ProgramExec::kStarted);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(Block(), 0x12345678u);
  EXPECT_EQ(machine_->memory().Read<uint32_t>(0), vector0);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, SpawnedProgramTest,
                         testing::Values(MixVariant::kSmallReal, MixVariant::kSmallProtected,
                                         MixVariant::kLargeReal, MixVariant::kLargeProtected),
                         VariantName);

using SpawnedProtectedProgramTest = SpawnedProgramTest;

TEST_P(SpawnedProtectedProgramTest, FaultsOnABlockPastItsMapping) {
  Block(204) = 0x12345678;
  const auto outcome = Spawn({AddressText(205)});
  ASSERT_EQ(outcome.status, ProgramExec::kStarted);
  EXPECT_EQ(outcome.exit_code, 3);
  EXPECT_EQ(Block(204), 0x12345678u);
}

INSTANTIATE_TEST_SUITE_P(ProtectedPrograms, SpawnedProtectedProgramTest,
                         testing::Values(MixVariant::kSmallProtected, MixVariant::kLargeProtected), VariantName);

}  // namespace
}  // namespace vt::intmix
