// The platform's cost in the sequential file timings: ReadSeq and WriteSeq (one DOS
// call through INT 21h per record) against a plain read(2)/write(2) loop over the same
// file with the same record length. Items per second are records.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "bench/stream/stream_setup.h"

namespace vt::stream {
namespace {

constexpr uint32_t kFileBytes = 1u << 20;

// The module's data segment with the scratch file at its full size.
struct Setup : StreamBenchSetup {
  Setup() : StreamBenchSetup(kFileBytes / kUnitBytes) {}
};

void BM_PlatformSeqRead(benchmark::State& state) {
  Setup s;
  const auto length = uint16_t(state.range(0));
  uint16_t first = 1;
  for (auto _ : state) {
    ReadSeq(s.handle, s.read_buffer, length, kRecordsPerPass, kFileBytes / length, first);
    first = 0;
  }
  state.SetItemsProcessed(state.iterations() * kRecordsPerPass);
}

void BM_PlatformSeqWrite(benchmark::State& state) {
  Setup s;
  const auto length = uint16_t(state.range(0));
  uint16_t first = 1;
  for (auto _ : state) {
    WriteSeq(s.handle, Globals().DBuff, length, kRecordsPerPass, kFileBytes / length, first);
    first = 0;
  }
  state.SetItemsProcessed(state.iterations() * kRecordsPerPass);
}

void BM_PlatformRandRead(benchmark::State& state) {
  Setup s;
  const auto length = uint16_t(state.range(0));
  for (auto _ : state) ReadRand(s.handle, s.read_buffer, length, kRecordsPerPass, kFileBytes / length);
  state.SetItemsProcessed(state.iterations() * kRecordsPerPass);
}

void BM_PlatformRandWrite(benchmark::State& state) {
  Setup s;
  const auto length = uint16_t(state.range(0));
  for (auto _ : state) WriteRand(s.handle, Globals().DBuff, length, kRecordsPerPass, kFileBytes / length);
  state.SetItemsProcessed(state.iterations() * kRecordsPerPass);
}

// The same passes straight on the host descriptor: a record, and a seek back to the
// start after the records of the file.
template <bool kWrite>
void HostSeq(benchmark::State& state) {
  Setup s;
  const auto length = uint16_t(state.range(0));
  const uint32_t wrap = kFileBytes / length;
  const int fd = ::open(s.host_path.c_str(), O_RDWR);
  uint8_t* buffer = Machine::Current().memory().Span(kWrite ? Globals().DBuff.WBuffer : s.read_buffer, length);
  uint32_t done = 0;
  ::lseek(fd, 0, SEEK_SET);
  for (auto _ : state) {
    for (uint32_t i = 0; i < kRecordsPerPass; ++i) {
      const ssize_t n = kWrite ? ::write(fd, buffer, length) : ::read(fd, buffer, length);
      benchmark::DoNotOptimize(n);
      if (++done == wrap) {
        ::lseek(fd, 0, SEEK_SET);
        done = 0;
      }
    }
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations() * kRecordsPerPass);
}

void BM_HostSeqRead(benchmark::State& state) { HostSeq<false>(state); }
void BM_HostSeqWrite(benchmark::State& state) { HostSeq<true>(state); }

// One seek through INT 21h (42h) against lseek(2): the platform's cost of one DOS call
// when the host call is the cheapest there is.
void BM_PlatformSeek(benchmark::State& state) {
  Setup s;
  uint32_t at = 0;
  for (auto _ : state) dos_file::Seek(s.handle, (at += 512) & 0x3FFFF);
}

void BM_PlatformCallOnly(benchmark::State& state) {
  Setup s;
  for (auto _ : state) dos_file::Seek(99, 0);
}
BENCHMARK(BM_PlatformCallOnly);

void BM_HostSeek(benchmark::State& state) {
  Setup s;
  const int fd = ::open(s.host_path.c_str(), O_RDWR);
  uint32_t at = 0;
  for (auto _ : state) benchmark::DoNotOptimize(::lseek(fd, (at += 512) & 0x3FFFF, SEEK_SET));
  ::close(fd);
}

#define RECORD_LENGTHS Arg(200)->Arg(512)->Arg(2048)->Arg(4096)
BENCHMARK(BM_PlatformSeqRead)->RECORD_LENGTHS;
BENCHMARK(BM_HostSeqRead)->RECORD_LENGTHS;
BENCHMARK(BM_PlatformSeqWrite)->RECORD_LENGTHS;
BENCHMARK(BM_HostSeqWrite)->RECORD_LENGTHS;
BENCHMARK(BM_PlatformRandRead)->RECORD_LENGTHS;
BENCHMARK(BM_PlatformRandWrite)->RECORD_LENGTHS;
BENCHMARK(BM_PlatformSeek);
BENCHMARK(BM_HostSeek);

}  // namespace
}  // namespace vt::stream

BENCHMARK_MAIN();
