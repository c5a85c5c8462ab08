// The text module's timed work against the plain host operation: a 4000-byte page
// copied into colour text memory with each move width against memcpy, and the BIOS
// write string of 1920 characters against a loop storing them with their attribute.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "modules/glyphs/glyphs_kernels.h"
#include "platform/runtime/program.h"

namespace vt::glyphs {
namespace {

constexpr FarPtr kPage{0, 0x2000};
constexpr FarPtr kColourText{0, 0xB800};

std::unique_ptr<rt::ProgramContext> ColourTextMachine() {
  auto program = std::make_unique<rt::ProgramContext>(16, Machine::Create(MachineProfile{}));
  Regs r;
  r.ax = 0x0003;
  program->machine().Int(0x10, r);
  return program;
}

template <void (*Move)(FarPtr, FarPtr, uint16_t)>
void BM_PageCopy(benchmark::State& state) {
  auto program = ColourTextMachine();
  FillTextBuffer(kPage, "Zavuruveru Series - text page");
  for (auto _ : state) {
    Move(kPage, kColourText, 4000);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 4000);
}
BENCHMARK(BM_PageCopy<Move8>)->Name("BM_PageCopy/Move8");
BENCHMARK(BM_PageCopy<Move16>)->Name("BM_PageCopy/Move16");
BENCHMARK(BM_PageCopy<Move32>)->Name("BM_PageCopy/Move32");

void BM_PlainMemcpy4000(benchmark::State& state) {
  std::vector<uint8_t> source(4000, 0x41), destination(4000);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), 4000);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 4000);
}
BENCHMARK(BM_PlainMemcpy4000);

// The same copy between the same two places of machine memory, as plain memcpy.
void BM_PlainMemcpy4000SameAddresses(benchmark::State& state) {
  auto program = ColourTextMachine();
  MachineMemory& mem = program->machine().memory();
  FillTextBuffer(kPage, "Zavuruveru Series - text page");
  const uint8_t* source = mem.Span(kPage, 4000);
  uint8_t* destination = mem.Span(kColourText, 4000);
  for (auto _ : state) {
    std::memcpy(destination, source, 4000);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 4000);
}
BENCHMARK(BM_PlainMemcpy4000SameAddresses);

void BM_BiosWriteString1920(benchmark::State& state) {
  auto program = ColourTextMachine();
  std::memset(program->machine().memory().Span(kPage, 1920), 'A', 1920);
  for (auto _ : state) {
    Regs r;
    r.ax = 0x1300;
    r.bx = 0x0007;
    r.cx = 1920;
    r.es = kPage.seg;
    r.bp = kPage.off;
    program->machine().Int(0x10, r);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1920);
}
BENCHMARK(BM_BiosWriteString1920);

void BM_PlainCellStores1920(benchmark::State& state) {
  std::vector<uint8_t> text(1920, 'A'), cells(4000);
  for (auto _ : state) {
    for (size_t i = 0; i < 1920; ++i) {
      cells[2 * i] = text[i];
      cells[2 * i + 1] = 0x07;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1920);
}
BENCHMARK(BM_PlainCellStores1920);

}  // namespace
}  // namespace vt::glyphs

BENCHMARK_MAIN();
