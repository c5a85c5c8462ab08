// mixstat: what the integer mix executes. After a first pass it counts one SmallMix
// pass (as the small-mix programs call it, with its far calls, and as MixDriver calls
// it, without) and one MixDriver iteration by instruction kind, beside the figures of
// the mix's instruction table; and it shows the sizes of the template block and of
// MixStep and the block's operand counts. `mixstat interpreter` or `mixstat translator`
// names the processor engine (default: the machine's).
#include <algorithm>
#include <cstdio>
#include <exception>

#include "children/intmix/loaded_mix.h"
#include "children/intmix/mix_census.h"
#include "children/intmix/mix_symbols.h"
#include "children/intmix/mix_variant.h"
#include "platform/machine.h"

using namespace vt;
using namespace vt::intmix;
using cpu::InstructionKind;

namespace {

// The instruction table: per SmallMix pass of the small-mix programs and per MixDriver
// iteration, by kind in the order of InstructionKind.
constexpr uint32_t kTable[cpu::kInstructionKinds][2] = {
    {22, 4113}, {5, 746},   {20, 3714}, {8, 1587},  {6, 1313},  {6, 1200}, {1, 345},  {3, 634},
    {2, 448},   {3, 600},   {1, 234},   {9, 1750},  {7, 1306},  {3, 600},  {2, 400},  {9, 1800},
    {6, 1200},  {1, 200},   {0, 144},   {0, 144},   {5, 1000},  {1, 57},   {1, 200},  {6, 1200},
    {6, 1200},  {1, 200},   {8, 1634},  {2, 400},   {2, 400},   {0, 17},   {4, 834},  {1, 200},
    {0, 48},    {3, 600},   {3, 600},   {2, 209},   {2, 209},   {3, 417},  {3, 600},  {3, 600},
    {1, 200},   {0, 48},    {0, 17},    {0, 17},    {0, 0},
};
constexpr uint32_t kSmallMixPassWithoutFarCalls = 167;

// A mix loaded into a data segment of its own.
class Loaded {
 public:
  Loaded(Machine& machine, MixVariant variant)
      : image_(MixImage::Embedded(MixImageBytes(variant))),
        data_(machine.mcb().Allocate(uint16_t(LoadedMix::DataBytes(image_) / 16), machine.psp()).value),
        mix_(machine, image_, data_, nullptr) {}
  const MixImage& image() const { return image_; }
  LoadedMix& mix() { return mix_; }

 private:
  MixImage image_;
  uint16_t data_;
  LoadedMix mix_;
};

}  // namespace

int main(int argc, char** argv) {
  try {
    MachineProfile profile;
    profile.virtual_clock = true;
    if (argc > 1) {
      if (!cpu::EngineFromName(argv[1])) {
        std::fprintf(stderr, "usage: mixstat [interpreter|translator]\n");
        return 2;
      }
      profile.cpu_engine = argv[1];
    }
    auto machine = Machine::Create(profile);
    Loaded small(*machine, MixVariant::kSmallReal);
    Loaded large(*machine, MixVariant::kLargeReal);

    const MixImage& image = large.image();
    const int block = image.Require(sym::BlockEnd(0, 1)).offset - image.Require(sym::Block(0, 1)).offset;
    const int step = image.Require(sym::Routine(0)).offset - image.Require(sym::MixStep(0)).offset;
    // The block's own operands: in SmallMix every one is MixByte or MixWord.
    const MemoryOperands operands = OperandsBetween(image, sym::Block(0, 1), sym::BlockEnd(0, 1));
    const uint16_t mix_byte = image.Require(sym::kMixByte).offset, mix_word = image.Require(sym::kMixWord).offset;
    const auto bytes = std::count(operands.bytes.begin(), operands.bytes.end(), mix_byte);
    const auto words = std::count(operands.words.begin(), operands.words.end(), mix_word);
    std::printf("template block: %d bytes, %td byte and %td word operands\n", block, bytes, words);
    std::printf("MixStep: %d bytes\n\n", step);

    const cpu::InstructionCounts pass = MixCensus(small.mix()).CountPass(sym::Routine(0));
    const cpu::InstructionCounts bare_pass = MixCensus(large.mix()).CountPass(sym::Routine(0));
    const cpu::InstructionCounts iteration = MixCensus(large.mix()).CountPass(sym::kMixDriver);

    bool equal = true;
    std::printf("%-40s %14s %8s %14s %8s\n", "kind", "SmallMix pass", "table", "MixDriver it.", "table");
    for (size_t k = 0; k < cpu::kInstructionKinds; ++k) {
      const bool same = pass[k] == kTable[k][0] && iteration[k] == kTable[k][1];
      equal &= same;
      std::printf("%-40s %14llu %8u %14llu %8u%s\n", cpu::KindName(InstructionKind(k)),
                  static_cast<unsigned long long>(pass[k]), kTable[k][0],
                  static_cast<unsigned long long>(iteration[k]), kTable[k][1], same ? "" : "   <- differs");
    }
    uint32_t table_pass = 0, table_iteration = 0;
    for (const auto& row : kTable) table_pass += row[0], table_iteration += row[1];
    std::printf("%-40s %14llu %8u %14llu %8u\n", "total", static_cast<unsigned long long>(cpu::Total(pass)),
                table_pass, static_cast<unsigned long long>(cpu::Total(iteration)), table_iteration);
    const uint64_t bare = cpu::Total(bare_pass);
    std::printf("\nSmallMix pass as MixDriver calls it (no far calls): %llu (table %u)\n",
                static_cast<unsigned long long>(bare), kSmallMixPassWithoutFarCalls);
    equal &= bare == kSmallMixPassWithoutFarCalls;
    std::printf("%s (%s)\n", equal ? "all counts equal the table" : "counts differ from the table",
                cpu::EngineName(small.mix().cpu().engine()));
    return equal ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mixstat: %s\n", e.what());
    return 3;
  }
}
