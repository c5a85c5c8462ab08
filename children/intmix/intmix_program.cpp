#include "children/intmix/intmix_program.h"

#include <atomic>
#include <cstdio>

#include "children/intmix/intmix_score.h"
#include "children/intmix/mix_symbols.h"
#include "framework/tick_timing.h"
#include "platform/bios/bios_data_area.h"
#include "platform/extender/dos_extender.h"
#include "platform/machine.h"
#include "platform/runtime/format.h"

namespace vt::intmix {

static_assert(sizeof(IntmixGlobals) <= 0xA0, "the mix's variables start at offset A0h");

IntmixProgram::IntmixProgram(Machine& machine, MixVariant variant, const MixImage& image, uint16_t data_segment)
    : machine_(machine), variant_(variant), data_segment_(data_segment) {
  if (image.data_base() < sizeof(IntmixGlobals)) throw std::logic_error("mix data overlaps the program's");
  if (IsProtected(variant)) extender_ = std::make_unique<DosExtender>(machine);
  mix_ = std::make_unique<LoadedMix>(machine, image, data_segment, extender_.get());
}

IntmixProgram::~IntmixProgram() = default;

IntmixGlobals& IntmixProgram::globals() { return machine_.memory().at<IntmixGlobals>(Global(0)); }

uint16_t IntmixProgram::SetTickPointer() {
  IntmixGlobals& g = globals();
  if (!extender_) {
    g.tick_pointer = FarPtr{0x006C, Machine::kBiosDataSegment};
    return DosExtender::kOk;
  }
  if (const uint16_t code = extender_->DosGetBiosSeg(Global(offsetof(IntmixGlobals, bios_selector)))) return code;
  g.tick_pointer = FarPtr{0x006C, g.bios_selector};
  return DosExtender::kOk;
}

uint16_t IntmixProgram::SetResultPointer(uint32_t address) {
  IntmixGlobals& g = globals();
  const uint16_t segment = uint16_t(address >> 16), offset = uint16_t(address);
  if (!extender_) {
    g.result_pointer = FarPtr{offset, segment};
    return DosExtender::kOk;
  }
  if (const uint16_t code =
          extender_->DosMapRealSeg(segment, kMappedLength, Global(offsetof(IntmixGlobals, block_selector))))
    return code;
  g.result_pointer = FarPtr{offset, g.block_selector};
  return DosExtender::kOk;
}

bool IntmixProgram::WriteResult(uint64_t value) {
  MachineMemory& memory = machine_.memory();
  const FarPtr p = globals().result_pointer;
  if (!extender_) {
    memory.Write<uint64_t>(memory.Linear(p), value);
    return true;
  }
  const auto linear = extender_->Linear(p.seg, p.off, 8, true);
  if (!linear) return false;
  memory.Write<uint64_t>(*linear, value);
  return true;
}

void IntmixProgram::ReadTicks(FarPtr variable) {
  Regs r;
  machine_.Int(0x1A, r);
  // The time service clears the midnight flag; it is set again so that DOS still
  // moves its date on.
  if (r.al()) machine_.memory().Write<uint8_t>(bda::kMidnightFlag, 1);
  MachineMemory& memory = machine_.memory();
  memory.Write<int32_t>(memory.Linear(variable), int32_t(uint32_t(r.cx) << 16 | r.dx));
}

uint32_t IntmixProgram::TickCount() {
  machine_.VirtualClockRead();
  MachineMemory& memory = machine_.memory();
  const FarPtr p = globals().tick_pointer;
  uint32_t linear = memory.Linear(p);
  if (extender_) {
    const auto mapped = extender_->Linear(p.seg, p.off, 4, false);
    if (!mapped) throw std::runtime_error("the tick pointer is outside the BIOS data segment");
    linear = *mapped;
  }
  return std::atomic_ref<uint32_t>(memory.AtLinear<uint32_t>(linear)).load();
}

int16_t IntmixProgram::TimeIsUp(FarPtr start, int16_t duration) {
  MachineMemory& memory = machine_.memory();
  const int32_t begin = memory.Read<int32_t>(memory.Linear(start));
  return TimeIsUpAt(begin, duration, int32_t(TickCount())) ? 1 : 0;
}

uint16_t IntmixProgram::StackWordOdd() { return mix_->Call(sym::kStackWordOdd, {}); }

void IntmixProgram::CallMixDirect(uint16_t passes) { mix_->Call(sym::kCallMixDirect, {passes}); }

void IntmixProgram::CallMixPadded(uint16_t dummy, uint16_t passes) {
  mix_->Call(sym::kCallMixPadded, {dummy, passes});
}

void IntmixProgram::RunUnit() {
  const uint16_t passes = IsLarge(variant_) ? kMixDriverIterations : kSmallMixPasses;
  if (StackWordOdd() == 1) CallMixDirect(passes);
  else CallMixPadded(0, passes);
}

uint64_t IntmixProgram::Score() {
  const IntmixGlobals& g = globals();
  return IntmixScore(IsLarge(variant_), g.count, ElapsedHundredths(g.start, g.end));
}

int IntmixProgram::Run(int argc, const char* const* argv) {
  if (const uint16_t code = SetTickPointer()) {
    std::printf("DosBIOSSeg Error %d ", int(code));
    std::fflush(stdout);
    return 0;
  }
  // Without a block address the program writes nothing and shows its score instead.
  uint32_t address = 0;
  const bool have_block = argc >= 2 && rt::Scan(argv[1], "%lx", &address) == 1;
  if (have_block) {
    if (SetResultPointer(address) != DosExtender::kOk) {
      std::printf("DosMapRealSeg - failure ");
      std::fflush(stdout);
      return 1;
    }
    if (!WriteResult(kMarker)) {
      const FarPtr p = globals().result_pointer;
      std::fprintf(stderr, "%s: general protection fault writing %04X:%04X\n", ProgramName(variant_), p.seg, p.off);
      return 3;
    }
  }
  TimeUnits(ScaledMinimum(kDuration), [this] { RunUnit(); });
  const uint64_t score = Score();
  if (have_block) WriteResult(score);
  else std::printf("%llu\n", static_cast<unsigned long long>(score));
  return 0;
}

}  // namespace vt::intmix
