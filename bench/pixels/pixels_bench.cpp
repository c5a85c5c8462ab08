// PIXELS's transfers on the planar memory model against the plain host operation on
// the same bytes: a mode 12h set/reset fill (8-, 16-, 32-bit stores) against a memset
// of four 38400-byte planes, and a strip save plus restore (four planes each way)
// against memcpy of the same 2 x 38400 bytes, between vectors and between the same
// places.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "framework/standalone.h"
#include "modules/pixels/grfsave.h"
#include "modules/pixels/pixels_data.h"
#include "modules/pixels/pixels_image.h"
#include "modules/pixels/vfills.h"
#include "platform/devices/planar_memory.h"
#include "platform/devices/video_system.h"
#include "platform/runtime/program.h"

namespace vt {
namespace {

constexpr size_t kPlaneBytes = 38400;

std::unique_ptr<rt::ProgramContext> PixelsProgram() {
  MachineProfile p;
  p.virtual_clock = true;
  auto program = std::make_unique<rt::ProgramContext>(sizeof(pixels::PixelsData), Machine::Create(p));
  const FarProc entry = program->machine().code().FarOf<MsgSendFn>(pixels::kPixelsImage.entry);
  LayOutImage(pixels::kPixelsImage, ImageFixups{program->data_segment(), program->code_segment(), entry});
  pixels::SetMode(0x12);
  return program;
}

void BM_FillMode12h(benchmark::State& state) {
  auto program = PixelsProgram();
  void (*fill)(uint8_t) = state.range(0) == 8 ? pixels::Fill_Write0 : state.range(0) == 16 ? pixels::Fill_Write0W
                                                                                           : pixels::Fill_Write0D;
  uint8_t colour = 0;
  for (auto _ : state) fill(colour++ & 15);
  state.SetBytesProcessed(int64_t(state.iterations()) * 4 * kPlaneBytes);
}
BENCHMARK(BM_FillMode12h)->Arg(8)->Arg(16)->Arg(32);

void BM_MemsetFourPlanes(benchmark::State& state) {
  std::vector<uint8_t> planes(4 * 0x10000);
  uint8_t colour = 0;
  for (auto _ : state) {
    ++colour;
    for (int p = 0; p < 4; ++p) std::memset(planes.data() + p * 0x10000, (colour >> p & 1) ? 0xFF : 0, kPlaneBytes);
    benchmark::DoNotOptimize(planes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 4 * kPlaneBytes);
}
BENCHMARK(BM_MemsetFourPlanes);

// A machine in mode 12h with the strip save's four plane buffers in a block of its own.
struct StripMachine {
  StripMachine() : program(PixelsProgram()) {
    Machine& m = program->machine();
    const auto block = m.mcb().Allocate(uint16_t(pixels::kPlaneBufferUnits * 4 / 16 + 1), m.psp());
    pixels::InitScreenSave(640, 480);
    pixels::InitPlanePtrs(set, FarPtr{0, block.value});
  }
  std::unique_ptr<rt::ProgramContext> program;
  FarPtr set[4];
};

void BM_StripSaveRestore(benchmark::State& state) {
  StripMachine strip;
  FarPtr* const set = strip.set;
  const bool wide = state.range(0) == 32;
  for (auto _ : state) {
    if (wide) {
      pixels::SaveScreen32(set, 1);
      pixels::RestoreScreen32(set, 3);
    } else {
      pixels::SaveScreen(set, 1);
      pixels::RestoreScreen(set, 3);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kPlaneBytes);
}
BENCHMARK(BM_StripSaveRestore)->Arg(16)->Arg(32);

void BM_MemcpyStrip(benchmark::State& state) {
  std::vector<uint8_t> screen(4 * 0x10000), buffer(kPlaneBytes);
  for (auto _ : state) {
    for (int p = 0; p < 4; ++p) std::memcpy(buffer.data() + p * 9600, screen.data() + p * 0x10000 + 9600, 9600);
    for (int p = 0; p < 4; ++p) std::memcpy(screen.data() + p * 0x10000 + 28800, buffer.data() + p * 9600, 9600);
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kPlaneBytes);
}
BENCHMARK(BM_MemcpyStrip);

// The same copies between the same places as the strip save and restore: the planes
// and the save buffer in machine memory.
void BM_MemcpyStripSameAddresses(benchmark::State& state) {
  StripMachine strip;
  Machine& m = strip.program->machine();
  FarPtr* const set = strip.set;
  PlanarMemory& planes = *m.video().active().planes();
  uint8_t* buffer[4];
  for (int p = 0; p < 4; ++p) buffer[p] = m.memory().Span(set[p], 9600);
  for (auto _ : state) {
    for (int p = 0; p < 4; ++p) std::memcpy(buffer[p], planes.plane(p) + 9600, 9600);
    for (int p = 0; p < 4; ++p) std::memcpy(planes.plane(p) + 28800, buffer[p], 9600);
    benchmark::DoNotOptimize(buffer[0]);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 * kPlaneBytes);
}
BENCHMARK(BM_MemcpyStripSameAddresses);

}  // namespace
}  // namespace vt

BENCHMARK_MAIN();
