// The mix code as assembled and as the processor runs it: sizes, operands and the
// slot rule, the executed instructions by kind against the mix's table, the frame,
// and the serial signal bytes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "children/intmix/mix_census.h"
#include "children/intmix/mix_symbols.h"
#include "tests/children/intmix/intmix_fixture.h"

namespace vt::intmix {
namespace {

using cpu::InstructionKind;

constexpr int kBytesPerRoutine = 86, kWordsPerRoutine = 57, kSpacing = 6;

int Size(const MixImage& image, uint16_t from, uint16_t to) {
  return image.Require(to).offset - image.Require(from).offset;
}

TEST(MixCodeTest, TemplateBlockAndMixStepHaveTheirSizes) {
  const MixImage large = MixImage::Embedded(MixImageBytes(MixVariant::kLargeReal));
  const MixImage small = MixImage::Embedded(MixImageBytes(MixVariant::kSmallReal));
  EXPECT_EQ(Size(large, sym::Block(0, 1), sym::BlockEnd(0, 1)), 316);
  // The small-mix programs' copy holds two far calls (5 bytes each) besides.
  EXPECT_EQ(Size(small, sym::Block(0, 1), sym::BlockEnd(0, 1)), 326);
  for (const MixImage* image : {&small, &large})
    for (int r = 0; r <= (image == &large ? 15 : 0); ++r) {
      SCOPED_TRACE(r);
      EXPECT_EQ(Size(*image, sym::MixStep(r), sym::Routine(r)), 32);
    }
}

// FarStub shares SmallMix's code segment only in the protected-mode small program;
// elsewhere every far call changes CS.
TEST(MixCodeTest, FarStubHasASegmentOfItsOwnButInTheProtectedSmallProgram) {
  for (MixVariant v : {MixVariant::kSmallReal, MixVariant::kSmallProtected, MixVariant::kLargeReal,
                       MixVariant::kLargeProtected}) {
    SCOPED_TRACE(ProgramName(v));
    const MixImage image = MixImage::Embedded(MixImageBytes(v));
    const uint16_t stub = image.Require(sym::kFarStub).segment;
    EXPECT_EQ(stub == image.Require(sym::Routine(0)).segment, v == MixVariant::kSmallProtected);
    if (IsLarge(v)) {
      EXPECT_NE(stub, image.Require(sym::kMixDriver).segment);
    }
  }
}

// Every template block has 20 byte and 14 word operands of its own (the SmallMix
// variables or slots; the saved words the template also reads are not the block's).
TEST(MixCodeTest, EveryBlockHasTwentyByteAndFourteenWordOperands) {
  const MixImage image = MixImage::Embedded(MixImageBytes(MixVariant::kLargeReal));
  const uint16_t mix_byte = image.Require(sym::kMixByte).offset, mix_word = image.Require(sym::kMixWord).offset;
  const uint16_t byte_slots = image.Require(sym::kByteSlots).offset;
  const uint16_t word_slots = image.Require(sym::kWordSlots).offset;
  const auto is_byte_operand = [&](uint16_t a) { return a == mix_byte || (a >= byte_slots && a < word_slots); };
  const auto is_word_operand = [&](uint16_t a) { return a == mix_word || a >= word_slots; };
  for (int r = 0; r <= 15; ++r)
    for (int b = 1; b <= (r == 0 ? 1 : 4); ++b) {
      SCOPED_TRACE(testing::Message() << "routine " << r << " block " << b);
      const MemoryOperands ops = OperandsBetween(image, sym::Block(r, b), sym::BlockEnd(r, b));
      EXPECT_EQ(std::count_if(ops.bytes.begin(), ops.bytes.end(), is_byte_operand), 20);
      EXPECT_EQ(std::count_if(ops.words.begin(), ops.words.end(), is_word_operand), 14);
    }
}

// In code order each operand takes the next slot: MixStep's five byte operands, then
// blocks 1-4; a slot is left free after each routine; the tail reuses its routine's.
TEST(MixCodeTest, LargeMixOperandsFollowTheSlotRule) {
  const MixImage image = MixImage::Embedded(MixImageBytes(MixVariant::kLargeProtected));
  const uint16_t byte_slots = image.Require(sym::kByteSlots).offset;
  const uint16_t word_slots = image.Require(sym::kWordSlots).offset;
  const uint16_t slots_end = uint16_t(word_slots + 15 * kWordsPerRoutine * kSpacing);
  for (int r = 1; r <= 15; ++r) {
    SCOPED_TRACE(r);
    const MemoryOperands body = OperandsBetween(image, sym::MixStep(r), sym::BlockEnd(r, 4));
    std::vector<uint16_t> bytes, words;
    for (uint16_t a : body.bytes)
      if (a >= byte_slots && a < word_slots) bytes.push_back(a);
    for (uint16_t a : body.words)
      if (a >= word_slots && a < slots_end) words.push_back(a);
    ASSERT_EQ(bytes.size(), 85u);
    ASSERT_EQ(words.size(), 56u);
    for (size_t j = 0; j < bytes.size(); ++j)
      EXPECT_EQ(bytes[j], byte_slots + kSpacing * (kBytesPerRoutine * (r - 1) + j)) << j;
    for (size_t j = 0; j < words.size(); ++j)
      EXPECT_EQ(words[j], word_slots + kSpacing * (kWordsPerRoutine * (r - 1) + j)) << j;
    const MemoryOperands tail = OperandsBetween(image, sym::BlockEnd(r, 4), sym::RoutineEnd(r));
    const uint16_t own_bytes = uint16_t(byte_slots + kSpacing * kBytesPerRoutine * (r - 1));
    const uint16_t own_words = uint16_t(word_slots + kSpacing * kWordsPerRoutine * (r - 1));
    int tail_bytes = 0, tail_words = 0;
    for (uint16_t a : tail.bytes) {
      EXPECT_GE(a, own_bytes);
      EXPECT_LT(a, own_bytes + kSpacing * 85);
      ++tail_bytes;
    }
    for (uint16_t a : tail.words) {
      if (a < word_slots) continue;  // the saved ES word
      EXPECT_GE(a, own_words);
      EXPECT_LT(a, own_words + kSpacing * 56);
      ++tail_words;
    }
    EXPECT_EQ(tail_bytes, 6);
    EXPECT_EQ(tail_words, 5);
  }
}

// The mix's instruction table, by kind in the order of InstructionKind: one SmallMix
// pass of the small-mix programs and one MixDriver iteration.
constexpr uint64_t kTable[cpu::kInstructionKinds][2] = {
    {22, 4113}, {5, 746},  {20, 3714}, {8, 1587}, {6, 1313},  {6, 1200},  {1, 345},  {3, 634},  {2, 448},
    {3, 600},   {1, 234},  {9, 1750},  {7, 1306}, {3, 600},   {2, 400},   {9, 1800}, {6, 1200}, {1, 200},
    {0, 144},   {0, 144},  {5, 1000},  {1, 57},   {1, 200},   {6, 1200},  {6, 1200}, {1, 200},  {8, 1634},
    {2, 400},   {2, 400},  {0, 17},    {4, 834},  {1, 200},   {0, 48},    {3, 600},  {3, 600},  {2, 209},
    {2, 209},   {3, 417},  {3, 600},   {3, 600},  {1, 200},   {0, 48},    {0, 17},   {0, 17},   {0, 0},
};

// Every program on both engines.
class MixRunTest : public testing::TestWithParam<std::tuple<MixVariant, cpu::Engine>> {
 protected:
  void SetUp() override {
    MachineProfile profile;
    profile.cpu_engine = cpu::EngineName(std::get<1>(GetParam()));
    machine_ = VirtualMachine(profile);
  }
  MixVariant variant() const { return std::get<0>(GetParam()); }
  void TearDown() override { machine_.reset(); }
  // The timed unit's routine.
  uint16_t Unit() const { return IsLarge(variant()) ? sym::kMixDriver : sym::Routine(0); }

  std::unique_ptr<Machine> machine_;
};

TEST_P(MixRunTest, ExecutedInstructionsEqualTheTable) {
  LoadedVariant v(*machine_, variant());
  const cpu::InstructionCounts counts = MixCensus(v.mix()).CountPass(Unit());
  const int column = IsLarge(variant()) ? 1 : 0;
  for (size_t k = 0; k < cpu::kInstructionKinds; ++k)
    EXPECT_EQ(counts[k], kTable[k][column]) << cpu::KindName(InstructionKind(k));
  EXPECT_EQ(cpu::Total(counts), IsLarge(variant()) ? 33385u : 171u);
  if (IsLarge(variant())) {
    // The SmallMix copy MixDriver calls, without far calls.
    EXPECT_EQ(cpu::Total(MixCensus(v.mix()).CountPass(sym::Routine(0))), 167u);
  }
}

TEST_P(MixRunTest, EveryPassAfterTheFirstTakesTheSamePath) {
  LoadedVariant v(*machine_, variant());
  MixCensus census(v.mix());
  const cpu::InstructionCounts second = census.CountPass(Unit(), 1);
  for (uint16_t n : {2, 3, 7}) EXPECT_EQ(census.CountPass(Unit(), n), second) << n;
}

TEST_P(MixRunTest, RoutinesReturnWithTheStackAsEntered) {
  LoadedVariant v(*machine_, variant());
  cpu::Cpu& cpu = v.mix().cpu();
  std::vector<uint16_t> routines{sym::Routine(0)};
  if (IsLarge(variant())) {
    for (int r = 1; r <= 15; ++r) routines.push_back(sym::Routine(r));
    routines.push_back(sym::kMixDriver);
  }
  for (uint16_t routine : routines) {
    SCOPED_TRACE(routine);
    cpu.set_reg(cpu::kBP, 0x1111);
    cpu.set_reg(cpu::kSI, 0x2222);
    cpu.set_reg(cpu::kDI, 0x3333);
    const uint16_t sp = cpu.reg(cpu::kSP);
    const FarProc entry = v.mix().Entry(routine);
    cpu.ResetCounts();
    ASSERT_EQ(cpu.CallFar(entry.seg, entry.off, {1}).kind, cpu::RunResult::kReturned);
    EXPECT_EQ(cpu.reg(cpu::kSP), sp);
    EXPECT_EQ(cpu.reg(cpu::kBP), 0x1111);
    EXPECT_EQ(cpu.reg(cpu::kSI), 0x2222);
    EXPECT_EQ(cpu.reg(cpu::kDI), 0x3333);
    // A pass count of 1 runs the body once and leaves 0 in the argument.
    const uint32_t argument = cpu.segment_cache(cpu::kSS).base + uint16_t(sp - 2);
    EXPECT_EQ(machine_->memory().Read<uint16_t>(argument), 0);
    // MixDriver: its own count and those of the 17 routines it calls.
    const auto counts = cpu.Counts();
    const bool driver = routine == sym::kMixDriver;
    EXPECT_EQ(counts[size_t(InstructionKind::kDecMem)], driver ? 57u : 1u);
    EXPECT_EQ(counts[size_t(InstructionKind::kFrameEnter)], driver ? 18u : 1u);
  }
}

TEST_P(MixRunTest, TheUnitIsEnteredWithTheStackPointerAMultipleOfFour) {
  LoadedVariant v(*machine_, variant());
  cpu::Cpu& cpu = v.mix().cpu();
  const uint16_t saved_sp = IsLarge(variant()) ? sym::kDriverSave : sym::kSaveArea;
  const uint16_t saved_sp_offset = IsLarge(variant()) ? 0 : 4;
  for (uint16_t top : {v.mix().stack_top(), uint16_t(v.mix().stack_top() - 2)}) {
    SCOPED_TRACE(top);
    cpu.set_reg(cpu::kSP, top);
    const uint16_t odd = v.mix().Call(sym::kStackWordOdd, {});
    EXPECT_EQ(odd, (top >> 1) & 1);
    if (odd) v.mix().Call(sym::kCallMixDirect, {2});
    else v.mix().Call(sym::kCallMixPadded, {0, 2});
    // The frame saves SP after ENTER and two pushes.
    const uint16_t entry_sp = uint16_t(v.DataWord(saved_sp, saved_sp_offset) + 6);
    EXPECT_EQ(entry_sp % 4, 0);
    EXPECT_EQ(cpu.reg(cpu::kSP), top);
  }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, MixRunTest,
                         testing::Combine(testing::Values(MixVariant::kSmallReal, MixVariant::kSmallProtected,
                                                          MixVariant::kLargeReal, MixVariant::kLargeProtected),
                                          testing::Values(cpu::Engine::kInterpreter, cpu::Engine::kTranslator)),
                         [](const auto& info) {
                           return VariantName({std::get<0>(info.param), info.index}) + "_" +
                                  cpu::EngineName(std::get<1>(info.param));
                         });

TEST(MixDriverTest, SignalsOnComOneOncePerCall) {
  const std::string path = testing::TempDir() + "mixdriver_com1.bin";
  std::filesystem::remove(path);
  MachineProfile profile;
  profile.com1 = SerialSink::kFile;
  profile.com1_file = path;
  {
    auto machine = VirtualMachine(profile);
    LoadedVariant v(*machine, MixVariant::kLargeReal);
    v.mix().Call(sym::kMixDriver, {3});
    v.mix().Call(sym::kMixDriver, {1});
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, "\x21\x22\x21\x22");
}

}  // namespace
}  // namespace vt::intmix
