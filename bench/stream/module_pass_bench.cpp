// The module's timed passes against a plain system-call program doing the same work:
// the 256 KiB scratch file of the smallest test, its four record lengths, 500 records a
// pass, passes until the quick run's minimum, the same rate formula. The module's side
// is TestSeqRead .. TestRandWrite on the module's data segment (INT 21h per record, INT
// 1Ah per pass, the module's generator); the plain side is read(2)/write(2), lseek(2)
// for the random kinds, CLOCK_MONOTONIC in ticks and the same generator as one 64-bit
// multiply. Each repetition is one pair, run in alternating order; the counters are
// the two rates (hundredths of KB/s, as the module reports them) and their ratio.
//
//   bench_stream_module --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "bench/stream/stream_setup.h"
#include "framework/tick_timing.h"

namespace vt::stream {
namespace {

constexpr uint32_t kFileUnits = 32;  // 256 KiB
constexpr uint32_t kFileBytes = kFileUnits * kUnitBytes;
constexpr uint32_t kQuickFactor = 10;

enum Kind { kSeqRead, kSeqWrite, kRandRead, kRandWrite };

// The module's side: the smallest test's scratch file, timed with a quick run's minimum.
class ModuleSide {
 public:
  ModuleSide() : setup_(kFileUnits) { setup_.program->machine().set_quick_factor(kQuickFactor); }

  uint32_t Time(Kind kind, uint16_t length) {
    const uint32_t records = kFileBytes / length;
    const int16_t handle = setup_.handle;
    const FarPtr read_buffer = setup_.read_buffer;
    DiskBuffer& data = G().DBuff;
    switch (kind) {
      case kSeqRead: return TestSeqRead(handle, read_buffer, length, records, kRecordsPerPass, kMinimumTicks);
      case kSeqWrite: return TestSeqWrite(handle, data, length, records, kRecordsPerPass, kMinimumTicks);
      case kRandRead: return TestRandRead(handle, read_buffer, length, records, kRecordsPerPass, kMinimumTicks);
      case kRandWrite: return TestRandWrite(handle, data, length, records, kRecordsPerPass, kMinimumTicks);
    }
    return 0;
  }
  const std::string& host_path() const { return setup_.host_path; }
  const uint8_t* write_data() { return Machine::Current().memory().Span(G().DBuff.WBuffer, kWriteBufferBytes); }

 private:
  StreamBenchSetup setup_;
};

// The same timings as a plain C program writes them.
class PlainSide {
 public:
  PlainSide(const std::string& path, const uint8_t* write_data)
      : fd_(::open(path.c_str(), O_RDWR)), read_(kReadBufferBytes), write_(write_data, write_data + kWriteBufferBytes) {}
  ~PlainSide() { ::close(fd_); }
  bool open() const { return fd_ >= 0; }

  uint32_t Time(Kind kind, uint16_t length) {
    const uint32_t records = kFileBytes / length;
    const int16_t minimum = int16_t(kMinimumTicks / kQuickFactor);
    uint32_t passes = 0, done = 0;
    const int32_t start = Ticks();
    int32_t end;
    do {
      if (passes == 0 && (kind == kSeqRead || kind == kSeqWrite)) {
        ::lseek(fd_, 0, SEEK_SET);
        done = 0;
      }
      for (uint32_t i = 0; i < kRecordsPerPass; ++i) {
        ssize_t n = 0;
        switch (kind) {
          case kSeqRead:
          case kSeqWrite:
            n = kind == kSeqRead ? ::read(fd_, read_.data(), length) : ::write(fd_, WritePosition(), length);
            if (++done == records) {
              ::lseek(fd_, 0, SEEK_SET);
              done = 0;
            }
            break;
          case kRandRead:
          case kRandWrite:
            ::lseek(fd_, off_t(Draw(records)) * length, SEEK_SET);
            n = kind == kRandRead ? ::read(fd_, read_.data(), length) : ::write(fd_, WritePosition(), length);
            break;
        }
        benchmark::DoNotOptimize(n);
      }
      ++passes;
      end = Ticks();
    } while (CompareTicks(start, end, minimum) != 0);
    return TransferRate(end - start, passes, kRecordsPerPass, length);
  }

 private:
  static int32_t Ticks() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ns = (unsigned __int128)(uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec));
    return int32_t(ns * 1193182u / 65536u / 1000000000u);
  }
  uint32_t Draw(uint32_t n) {
    state_ = state_ * 0x5851F42D4C957F2DULL + 1;
    return (uint32_t(state_ >> 32) & 0x7FFFFFFFu) % n;
  }
  const uint8_t* WritePosition() { return write_.data() + 4 * Draw((kWriteBufferBytes - kUnitBytes) / 4); }

  int fd_;
  std::vector<uint8_t> read_, write_;
  uint64_t state_ = 1;
};

void BM_ModuleVsPlain(benchmark::State& state) {
  static ModuleSide module;  // one machine per process
  PlainSide plain(module.host_path(), module.write_data());
  if (!plain.open()) {
    const std::string error = "cannot open " + module.host_path() + ": " + std::strerror(errno);
    return state.SkipWithError(error.c_str());
  }
  const auto kind = Kind(state.range(0));
  const auto length = uint16_t(state.range(1));
  static uint32_t pair = 0;
  double module_rate = 0, plain_rate = 0;
  for (auto _ : state) {
    if (pair++ % 2 == 0) {
      module_rate = module.Time(kind, length);
      plain_rate = plain.Time(kind, length);
    } else {
      plain_rate = plain.Time(kind, length);
      module_rate = module.Time(kind, length);
    }
  }
  state.counters["module"] = module_rate;
  state.counters["plain"] = plain_rate;
  state.counters["ratio"] = plain_rate > 0 ? module_rate / plain_rate : 0;
}

void Figures(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind", "L"});
  for (int64_t length : {200, 512, 2048, 4096})
    for (int64_t kind : {kSeqRead, kSeqWrite, kRandRead, kRandWrite}) b->Args({kind, length});
  b->Iterations(1)->Unit(benchmark::kSecond);
}
BENCHMARK(BM_ModuleVsPlain)->Apply(Figures);

}  // namespace
}  // namespace vt::stream

BENCHMARK_MAIN();
