// The platform's cost in SEEKER's timed loops: a DOS absolute read of one sector
// (readsect through INT 25h to the volume) against a plain O_DIRECT pread of the same
// sector of the same file, and the platform's part of it alone; a modelled seek (seeksect through INT 13h, spent on the
// real clock) against the model's own delay, and a plain sleep of that delay.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/standalone.h"
#include "modules/seeker/sectio.h"
#include "modules/seeker/seeker_data.h"
#include "modules/seeker/seeker_image.h"
#include "platform/dos/drive_map.h"
#include "platform/runtime/program.h"
#include "platform/runtime/random.h"

namespace vt::seeker {
namespace {

constexpr uint32_t kTrackToTrackUs = 1000;
constexpr int kSectors = 1000;

// SEEKER's data segment on a real-clock machine whose disk seeks 1 ms track to track,
// its scratch volume made, and the sectors the DOS test reads from seed 1.
struct Setup {
  std::unique_ptr<rt::ProgramContext> program;
  FarPtr buffer;
  std::string volume;
  std::vector<uint16_t> sectors;

  Setup() {
    MachineProfile p;
    p.disks[0].track_to_track_us = kTrackToTrackUs;
    program = std::make_unique<rt::ProgramContext>(sizeof(SeekerData), Machine::Create(p));
    Machine& m = program->machine();
    LayOutImage(kSeekerImage, ImageFixups{program->data_segment(), program->code_segment(), FarProc{}});
    buffer = FarPtr{0, m.mcb().Allocate(kSectorBytes / 16, m.psp()).value};
    readsect('C', 0, 1, buffer);  // makes the scratch volume
    volume = m.drives().scratch_root() + "/C.vol";
    rt::srand(1);
    for (int i = 0; i < kSectors; ++i) sectors.push_back(uint16_t(rt::rand()));
  }
};

// Each iteration does both reads of the next sector, one timed: so that both timings
// meet the same device, cache and load.
template <bool kTimeDos>
void AbsoluteReadAgainstPread(benchmark::State& state) {
  Setup s;
  const int fd = ::open(s.volume.c_str(), O_RDONLY | O_DIRECT);
  void* buffer = nullptr;
  if (fd < 0 || ::posix_memalign(&buffer, 4096, 4096) != 0) return state.SkipWithError("no direct reads");
  size_t i = 0;
  for (auto _ : state) {
    const uint16_t sector = s.sectors[i];
    auto dos = [&] { benchmark::DoNotOptimize(readsect('C', sector, 1, s.buffer)); };
    auto host = [&] { benchmark::DoNotOptimize(::pread(fd, buffer, kSectorBytes, off_t(sector) * kSectorBytes)); };
    kTimeDos ? host() : dos();
    const auto start = std::chrono::steady_clock::now();
    kTimeDos ? dos() : host();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    i = (i + 1) % s.sectors.size();
  }
  std::free(buffer);
  ::close(fd);
}

void BM_DosAbsoluteRead(benchmark::State& state) { AbsoluteReadAgainstPread<true>(state); }
void BM_HostDirectPread(benchmark::State& state) { AbsoluteReadAgainstPread<false>(state); }

// The platform's part alone: the same call for a sector past the volume's end, which
// goes through INT 25h and the volume's checks but reaches no device.
void BM_DosAbsoluteReadWithoutDevice(benchmark::State& state) {
  Setup s;
  for (auto _ : state) benchmark::DoNotOptimize(readsect('C', 40000, 1, s.buffer));
}

void BM_ModelledSeek(benchmark::State& state) {
  Setup s;
  const FarPtr scratch = Far(Globals().ScratchBuffer);
  uint16_t cylinder = 0;
  for (auto _ : state) {
    cylinder ^= 1;
    benchmark::DoNotOptimize(seeksect(0x80, 0, cylinder, 1, scratch));
  }
  state.counters["model_us"] = kTrackToTrackUs;
}

void BM_PlainSleep(benchmark::State& state) {
  for (auto _ : state) {
    const timespec delay{0, long(kTrackToTrackUs) * 1000};
    clock_nanosleep(CLOCK_MONOTONIC, 0, &delay, nullptr);
  }
  state.counters["model_us"] = kTrackToTrackUs;
}

BENCHMARK(BM_DosAbsoluteRead)->UseManualTime();
BENCHMARK(BM_HostDirectPread)->UseManualTime();
BENCHMARK(BM_DosAbsoluteReadWithoutDevice);
BENCHMARK(BM_ModelledSeek)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSleep)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vt::seeker

BENCHMARK_MAIN();
