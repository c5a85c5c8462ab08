// Instructions per second of the x86-16 processor, translator and interpreter side by
// side, on the integer mix as its programs run it: SmallMix units of 49152 passes and
// MixDriver units of 300 iterations, in real and in 16-bit protected mode. Each figure
// also as guest instructions per host cycle, against the host's own pace.
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>

#include "children/intmix/loaded_mix.h"
#include "children/intmix/mix_image.h"
#include "children/intmix/mix_symbols.h"
#include "children/intmix/mix_variant.h"
#include "platform/cpu/cpu.h"
#include "platform/extender/dos_extender.h"
#include "platform/machine.h"

namespace vt::intmix {
namespace {

// A chain of dependent additions, unrolled so that the loop around it costs nothing:
// one addition per cycle.
inline void AddChain(uint64_t& x, int rounds) {
  for (int i = 0; i < rounds; ++i)
    asm volatile(
        "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
        "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
        "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
        "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
        : "+r"(x));
}
constexpr int kAddsPerRound = 16;

// Seconds of processor time this thread had: on a shared machine the figures are
// rates of the time the benchmark ran, not of the time it waited.
double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Host cycles per second, from 40 ms of the chain.
double HostCyclesPerSecond() {
  static const double rate = [] {
    uint64_t x = 0;
    const double start = ThreadSeconds();
    AddChain(x, 5'000'000);
    return 5'000'000.0 * kAddsPerRound / (ThreadSeconds() - start);
  }();
  return rate;
}

void MixUnits(benchmark::State& state, MixVariant variant, cpu::Engine engine) {
  MachineProfile profile;
  profile.virtual_clock = true;
  profile.cpu_engine = cpu::EngineName(engine);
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
  const double start = ThreadSeconds();
  for (auto _ : state) mix.Call(unit, {passes});
  const double took = ThreadSeconds() - start;
  const double executed = double(mix.cpu().InstructionsExecuted());
  state.counters["instructions/s"] = benchmark::Counter(executed, benchmark::Counter::kIsRate);
  // Guest instructions per host cycle.
  state.counters["per_cycle"] = executed / took / HostCyclesPerSecond();
}

void HostAddChain(benchmark::State& state) {
  uint64_t x = 0;
  for (auto _ : state) AddChain(x, 62'500);
  state.counters["adds/s"] =
      benchmark::Counter(double(state.iterations()) * 62'500 * kAddsPerRound, benchmark::Counter::kIsRate);
}
BENCHMARK(HostAddChain)->Unit(benchmark::kMillisecond);

#define VT_MIX_BENCHMARKS(name, variant)                                                                  \
  BENCHMARK_CAPTURE(MixUnits, name##_translator, variant, cpu::Engine::kTranslator)                       \
      ->Unit(benchmark::kMillisecond);                                                                    \
  BENCHMARK_CAPTURE(MixUnits, name##_interpreter, variant, cpu::Engine::kInterpreter)->Unit(benchmark::kMillisecond);
VT_MIX_BENCHMARKS(SmallMixReal, MixVariant::kSmallReal)
VT_MIX_BENCHMARKS(SmallMixProtected, MixVariant::kSmallProtected)
VT_MIX_BENCHMARKS(MixDriverReal, MixVariant::kLargeReal)
VT_MIX_BENCHMARKS(MixDriverProtected, MixVariant::kLargeProtected)

}  // namespace
}  // namespace vt::intmix

BENCHMARK_MAIN();
