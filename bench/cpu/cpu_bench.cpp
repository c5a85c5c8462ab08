// Instructions per second of the x86-16 interpreter, on the integer mix as its
// programs run it: SmallMix units of 49152 passes and MixDriver units of 300
// iterations, in real and in 16-bit protected mode.
#include <benchmark/benchmark.h>

#include <memory>

#include "children/intmix/loaded_mix.h"
#include "children/intmix/mix_image.h"
#include "children/intmix/mix_symbols.h"
#include "children/intmix/mix_variant.h"
#include "platform/extender/dos_extender.h"
#include "platform/machine.h"

namespace vt::intmix {
namespace {

void MixUnits(benchmark::State& state, MixVariant variant) {
  MachineProfile profile;
  profile.virtual_clock = true;
  auto machine = Machine::Create(profile);
  const MixImage image = MixImage::Embedded(MixImageBytes(variant));
  const uint16_t data = machine->mcb().Allocate(uint16_t(LoadedMix::DataBytes(image) / 16), machine->psp()).value;
  std::unique_ptr<DosExtender> extender;
  if (IsProtected(variant)) extender = std::make_unique<DosExtender>(*machine);
  LoadedMix mix(*machine, image, data, extender.get());
  const uint16_t unit = IsLarge(variant) ? sym::kMixDriver : sym::Routine(0);
  const uint16_t passes = IsLarge(variant) ? 300 : 49152;
  mix.Call(unit, {passes});
  mix.cpu().ResetCounts();
  for (auto _ : state) mix.Call(unit, {passes});
  state.counters["instructions/s"] =
      benchmark::Counter(double(mix.cpu().InstructionsExecuted()), benchmark::Counter::kIsRate);
}

// The host's own pace, to read the figures above against: a chain of dependent
// additions runs one per cycle, so its rate is the clock the benchmark got.
void HostAddChain(benchmark::State& state) {
  uint64_t x = 0;
  for (auto _ : state) {
    for (int i = 0; i < 1000000; ++i) asm volatile("add $1, %0" : "+r"(x));
  }
  state.counters["adds/s"] = benchmark::Counter(double(state.iterations()) * 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(HostAddChain)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(MixUnits, SmallMixReal, MixVariant::kSmallReal)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MixUnits, SmallMixProtected, MixVariant::kSmallProtected)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MixUnits, MixDriverReal, MixVariant::kLargeReal)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MixUnits, MixDriverProtected, MixVariant::kLargeProtected)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::intmix

BENCHMARK_MAIN();
