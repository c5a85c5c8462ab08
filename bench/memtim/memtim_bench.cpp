// MEMTIM's kernels against plain loops over the same memory: the conventional block
// read and write (14 blocks of 4096 bytes, as the conventional test times them), the
// graphics memory write (16 blocks at A000h, the VGA's four planes behind each) and
// the extended pass over the whole read range, each as memset for writing and memcpy
// into a scratch block for reading. Argument: the access width in bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "modules/memtim/memtim.h"
#include "modules/memtim/memtim_image.h"
#include "platform/devices/planar_memory.h"
#include "platform/devices/video_system.h"
#include "platform/memory/string_ops.h"
#include "platform/runtime/program.h"

namespace vt::memtim {
namespace {

constexpr uint16_t kBlocks = 14;
constexpr uint16_t kSegment = 0x2000;

std::unique_ptr<rt::ProgramContext> ModuleProgram() {
  MachineProfile p;
  p.virtual_clock = true;
  p.xms = false;
  auto program = std::make_unique<rt::ProgramContext>(sizeof(MemtimData), Machine::Create(p));
  const FarProc entry = program->machine().code().FarOf<MsgSendFn>(ProcessMessage);
  const MemtimData image =
      MakeImage(ImageFixups{program->data_segment(), program->code_segment(), entry}, false);
  std::memcpy(program->data(), &image, sizeof image);
  Memtype_init();
  return program;
}

uint16_t WidthFlag(int64_t bytes) { return uint16_t(bytes * 2); }

void Report(benchmark::State& state, uint64_t bytes_per_iteration) {
  state.SetBytesProcessed(int64_t(state.iterations() * bytes_per_iteration));
}

void BM_ConventionalReadKernel(benchmark::State& state) {
  auto program = ModuleProgram();
  const uint16_t flags = uint16_t(WidthFlag(state.range(0)) | 1);
  for (auto _ : state) conv_timemem(FarPtr{0, kSegment}, kBlocks, Globals().nTimings, flags, 0);
  Report(state, kBlocks * kBlockBytes);
}

void BM_ConventionalReadPlain(benchmark::State& state) {
  auto program = ModuleProgram();
  const uint8_t* base = program->machine().memory().Span(uint32_t(kSegment) * 16, kBlocks * kBlockBytes);
  alignas(64) static uint8_t scratch[kBlockBytes];
  for (auto _ : state) {
    for (uint16_t b = 0; b < kBlocks; ++b) {
      std::memcpy(scratch, base + b * kBlockBytes, kBlockBytes);
      benchmark::DoNotOptimize(scratch);
      benchmark::ClobberMemory();
    }
  }
  Report(state, kBlocks * kBlockBytes);
}

void BM_ConventionalWriteKernel(benchmark::State& state) {
  auto program = ModuleProgram();
  const uint16_t flags = WidthFlag(state.range(0));
  for (auto _ : state) conv_timemem(FarPtr{0, kSegment}, kBlocks, Globals().nTimings, flags, 0xFAFA);
  Report(state, kBlocks * kBlockBytes);
}

void BM_ConventionalWritePlain(benchmark::State& state) {
  auto program = ModuleProgram();
  uint8_t* base = program->machine().memory().Span(uint32_t(kSegment) * 16, kBlocks * kBlockBytes);
  for (auto _ : state) {
    for (uint16_t b = 0; b < kBlocks; ++b) {
      std::memset(base + b * kBlockBytes, 0xFA, kBlockBytes);
      benchmark::ClobberMemory();
    }
  }
  Report(state, kBlocks * kBlockBytes);
}

// The graphics write tests' kernel (MEMTIM020/022/024) on the default machine's VGA,
// in the register state the mode set leaves: each store reaches all four planes.
constexpr uint16_t kGraphicsBlocks = 16;
constexpr uint16_t kVideoSegment = 0xA000;

void BM_GraphicsWriteKernel(benchmark::State& state) {
  auto program = ModuleProgram();
  const uint16_t flags = WidthFlag(state.range(0));
  for (auto _ : state) conv_timemem(FarPtr{0, kVideoSegment}, kGraphicsBlocks, Globals().nTimings, flags, 0xFAFA);
  Report(state, kGraphicsBlocks * kBlockBytes);
}

// The same blocks' stores alone, without the timer readings: the planar fill, 8-, 16-
// and 32-bit (FAFAh widened to 32 bits stores FA FA 00 00), as bytes the planes take.
void BM_GraphicsPlanarFill(benchmark::State& state) {
  auto program = ModuleProgram();
  MemoryBus& bus = program->machine().bus();
  const unsigned width = unsigned(state.range(0));
  for (auto _ : state) {
    for (uint16_t b = 0; b < kGraphicsBlocks; ++b) {
      uint16_t di = uint16_t(b * kBlockBytes);
      RepStos(bus, kVideoSegment, di, 0xFAFA, kBlockBytes / width, width);
    }
    benchmark::ClobberMemory();
  }
  Report(state, uint64_t(kGraphicsBlocks) * kBlockBytes * 4);
}

// memset of the same four planes' bytes, block by block.
void BM_GraphicsPlanesPlain(benchmark::State& state) {
  auto program = ModuleProgram();
  PlanarMemory& planes = *program->machine().video().active().planes();
  for (auto _ : state) {
    for (uint16_t b = 0; b < kGraphicsBlocks; ++b)
      for (int p = 0; p < 4; ++p) std::memset(planes.plane(p) + b * kBlockBytes, 0xFA, kBlockBytes);
    benchmark::ClobberMemory();
  }
  Report(state, uint64_t(kGraphicsBlocks) * kBlockBytes * 4);
}

// The extended pass: the whole read range (15 MB on the default machine) in 256-block
// kernel calls, each with its protected-mode switch and reset return.
void ExtendedKernel(benchmark::State& state, bool read) {
  auto program = ModuleProgram();
  MemtimData& g = Globals();
  uint64_t rate = 0;
  for (auto _ : state) {
    resetRWRanges();
    TGTimeMemory(1, uint16_t(state.range(0) * 2), read ? 1 : 0, &rate);
  }
  Report(state, uint64_t(g.BlocksTimed) * kBlockBytes);
}

void ExtendedPlain(benchmark::State& state, bool read) {
  auto program = ModuleProgram();
  const MemtimData& g = Globals();
  const uint32_t blocks = (g.lReadEnd - g.lReadStart) / kBlockBytes;
  uint8_t* base = program->machine().memory().Span(g.lReadStart, blocks * kBlockBytes);
  alignas(64) static uint8_t scratch[kBlockBytes];
  for (auto _ : state) {
    for (uint32_t b = 0; b < blocks; ++b) {
      if (read) {
        std::memcpy(scratch, base + uint64_t(b) * kBlockBytes, kBlockBytes);
        benchmark::DoNotOptimize(scratch);
      } else {
        std::memset(base + uint64_t(b) * kBlockBytes, 0xFA, kBlockBytes);
      }
      benchmark::ClobberMemory();
    }
  }
  Report(state, uint64_t(blocks) * kBlockBytes);
}

void BM_ExtendedReadKernel(benchmark::State& state) { ExtendedKernel(state, true); }
void BM_ExtendedReadPlain(benchmark::State& state) { ExtendedPlain(state, true); }
void BM_ExtendedWriteKernel(benchmark::State& state) { ExtendedKernel(state, false); }
void BM_ExtendedWritePlain(benchmark::State& state) { ExtendedPlain(state, false); }

// One reading of the interval timer as the kernels take it (latch, two bytes, two
// dummy reads of port 64h): most of it lies inside the timed window of every block.
void BM_Timer0Read(benchmark::State& state) {
  auto program = ModuleProgram();
  for (auto _ : state) benchmark::DoNotOptimize(TIMER0_READ());
}

BENCHMARK(BM_Timer0Read);
BENCHMARK(BM_ConventionalReadKernel)->Arg(1)->Arg(2);
BENCHMARK(BM_ConventionalReadPlain);
BENCHMARK(BM_ConventionalWriteKernel)->Arg(1)->Arg(2);
BENCHMARK(BM_ConventionalWritePlain);
BENCHMARK(BM_GraphicsWriteKernel)->Arg(1)->Arg(2)->Arg(4);
BENCHMARK(BM_GraphicsPlanarFill)->Arg(1)->Arg(2)->Arg(4);
BENCHMARK(BM_GraphicsPlanesPlain);
BENCHMARK(BM_ExtendedReadKernel)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtendedReadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtendedWriteKernel)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtendedWritePlain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::memtim

BENCHMARK_MAIN();
