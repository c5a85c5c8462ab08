// ALUSET's kernels against the same loops written plainly (the cost of the DOS clock
// calls, the module's data segment and the run time's generator), and FPUMILL's mix
// on the coprocessor against the emulator.
#include <benchmark/benchmark.h>

#include <cstring>

#include "children/fpumill/float_mix.h"
#include "modules/aluset/aluset_data.h"
#include "modules/aluset/sieve.h"
#include "modules/aluset/strsort.h"
#include "platform/runtime/program.h"
#include "platform/runtime/random.h"

namespace vt {
namespace {

std::unique_ptr<rt::ProgramContext> ModuleProgram() {
  MachineProfile p;
  p.virtual_clock = true;
  return std::make_unique<rt::ProgramContext>(sizeof(aluset::AlusetData), Machine::Create(p));
}

void BM_SieveKernel(benchmark::State& state) {
  auto program = ModuleProgram();
  for (auto _ : state) benchmark::DoNotOptimize(aluset::sieve(10));
}
BENCHMARK(BM_SieveKernel);

void BM_SievePlain(benchmark::State& state) {
  static uint8_t flags[8192];
  for (auto _ : state) {
    for (int pass = 0; pass < 10; ++pass) {
      std::memset(flags, 1, 8191);
      for (int i = 0; i < 8191; ++i) {
        if (!flags[i]) continue;
        const int prime = i + i + 3;
        for (int m = i + prime; m < 8191; m += prime) flags[m] = 0;
      }
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SievePlain);

void BM_StrsortKernel(benchmark::State& state) {
  auto program = ModuleProgram();
  rt::srand(1);
  for (auto _ : state) benchmark::DoNotOptimize(aluset::strsort());
}
BENCHMARK(BM_StrsortKernel);

void BM_StrsortPlain(benchmark::State& state) {
  uint32_t seed = 1;
  for (auto _ : state) {
    char table[200][16], temporary[16];
    for (auto& text : table) {
      for (int k = 0; k < 15; ++k) {
        seed = seed * 22695477u + 1u;
        text[k] = char((seed >> 16) & 0xFF);
        if (text[k] == 0) break;
      }
      text[15] = 0;
    }
    for (int i = 0; i < 199; ++i)
      for (int j = i + 1; j < 200; ++j)
        if (std::strcmp(table[i], table[j]) > 0) {
          std::strcpy(temporary, table[j]);
          std::strcpy(table[j], table[i]);
          std::strcpy(table[i], temporary);
        }
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_StrsortPlain);

constexpr int16_t kMixCount = 1024;

void BM_FloatMixCoprocessor(benchmark::State& state) {
  volatile double result = 0;
  for (auto _ : state) fpumill::RunCoprocessorMix(kMixCount, result);
  state.SetItemsProcessed(state.iterations() * kMixCount);
}
BENCHMARK(BM_FloatMixCoprocessor);

void BM_FloatMixEmulator(benchmark::State& state) {
  fpumill::EmulatedMix mix;
  volatile uint64_t result = 0;
  for (auto _ : state) mix.Run(kMixCount, result);
  state.SetItemsProcessed(state.iterations() * kMixCount);
}
BENCHMARK(BM_FloatMixEmulator);

}  // namespace
}  // namespace vt

BENCHMARK_MAIN();
