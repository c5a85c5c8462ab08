// The module's timed passes against a plain system-call program doing the same work:
// the 256 KiB scratch file of the smallest test, its four record lengths, 500 records a
// pass, passes until the quick run's minimum, the same rate formula. The module's side
// is TestSeqRead .. TestRandWrite on the module's data segment (INT 21h per record, INT
// 1Ah per pass, the module's generator); the plain side is libc's read(2)/write(2),
// lseek(2) for the random kinds, CLOCK_MONOTONIC in ticks and the same generator as one
// 64-bit multiply. Each repetition of BM_ModuleVsPlain is one pair, run in alternating
// order, each side starting on a tick edge; the counters are the two rates (hundredths
// of KB/s, as the module reports them) and their ratio. BM_PassVsPlainPass times single
// passes of the module's loops and the plain loop alternately in nanoseconds.
//
//   bench_stream_module --benchmark_filter=ModuleVsPlain --benchmark_repetitions=9
//   bench_stream_module --benchmark_filter=PassVsPlain
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

// Returns right after `ticks` moves on. A timing counts whole ticks, so one started at
// a random point of a tick runs up to a tick short of its count (2.8 % of 36); both
// sides start on an edge of their own clock instead.
template <class Clock>
void AwaitTickEdge(Clock ticks) {
  const int32_t now = ticks();
  while (ticks() == now) {
  }
}

// The module's side: the smallest test's scratch file, timed with a quick run's minimum.
class ModuleSide {
 public:
  ModuleSide() : setup_(kFileUnits) { setup_.program->machine().set_quick_factor(kQuickFactor); }

  uint32_t Time(Kind kind, uint16_t length) {
    AwaitTickEdge(ClockTicks);
    const uint32_t records = kFileBytes / length;
    const int16_t handle = setup_.handle;
    const FarPtr read_buffer = setup_.read_buffer;
    DiskBuffer& data = Globals().DBuff;
    switch (kind) {
      case kSeqRead: return TestSeqRead(handle, read_buffer, length, records, kRecordsPerPass, kMinimumTicks);
      case kSeqWrite: return TestSeqWrite(handle, data, length, records, kRecordsPerPass, kMinimumTicks);
      case kRandRead: return TestRandRead(handle, read_buffer, length, records, kRecordsPerPass, kMinimumTicks);
      case kRandWrite: return TestRandWrite(handle, data, length, records, kRecordsPerPass, kMinimumTicks);
    }
    return 0;
  }
  // One pass of the module's own loop (no clock reads); the sequential kinds rewind on `first`.
  void Pass(Kind kind, uint16_t length, bool first) {
    const uint32_t records = kFileBytes / length;
    switch (kind) {
      case kSeqRead: return ReadSeq(setup_.handle, setup_.read_buffer, length, kRecordsPerPass, records, first);
      case kSeqWrite: return WriteSeq(setup_.handle, Globals().DBuff, length, kRecordsPerPass, records, first);
      case kRandRead: return ReadRand(setup_.handle, setup_.read_buffer, length, kRecordsPerPass, records);
      case kRandWrite: return WriteRand(setup_.handle, Globals().DBuff, length, kRecordsPerPass, records);
    }
  }
  const std::string& host_path() const { return setup_.host_path; }
  const uint8_t* write_data() { return Machine::Current().memory().Span(Globals().DBuff.WBuffer, kWriteBufferBytes); }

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
    const int16_t minimum = int16_t(kMinimumTicks / kQuickFactor);
    uint32_t passes = 0;
    AwaitTickEdge(Ticks);
    const int32_t start = Ticks();
    int32_t end;
    do {
      Pass(kind, length, passes == 0);
      ++passes;
      end = Ticks();
    } while (CompareTicks(start, end, minimum) != 0);
    return TransferRate(end - start, passes, kRecordsPerPass, length);
  }

  // One pass of 500 records; the sequential kinds start at the file's start on `first`.
  void Pass(Kind kind, uint16_t length, bool first) {
    const uint32_t records = kFileBytes / length;
    if (first && (kind == kSeqRead || kind == kSeqWrite)) {
      ::lseek(fd_, 0, SEEK_SET);
      done_ = 0;
    }
    for (uint32_t i = 0; i < kRecordsPerPass; ++i) {
      ssize_t n = 0;
      switch (kind) {
        case kSeqRead:
        case kSeqWrite:
          n = kind == kSeqRead ? ::read(fd_, read_.data(), length) : ::write(fd_, WritePosition(), length);
          if (++done_ == records) {
            ::lseek(fd_, 0, SEEK_SET);
            done_ = 0;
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
  uint32_t done_ = 0;
};

// The module's side of every benchmark: a process has one machine.
ModuleSide& Module() {
  static ModuleSide module;
  return module;
}

void BM_ModuleVsPlain(benchmark::State& state) {
  ModuleSide& module = Module();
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

// The same work one pass at a time: module and plain passes alternate, each timed in
// nanoseconds, so that the ratio of the median passes shows the platform's share
// without the tick's coarseness. Counters: both medians in microseconds, the rate ratio.
void BM_PassVsPlainPass(benchmark::State& state) {
  ModuleSide& module = Module();
  PlainSide plain(module.host_path(), module.write_data());
  if (!plain.open()) return state.SkipWithError("cannot open the scratch file");
  const auto kind = Kind(state.range(0));
  const auto length = uint16_t(state.range(1));
  constexpr int kPasses = 1001;
  std::vector<int64_t> module_ns, plain_ns;
  const auto timed = [](auto&& pass) {
    timespec a, b;
    clock_gettime(CLOCK_MONOTONIC, &a);
    pass();
    clock_gettime(CLOCK_MONOTONIC, &b);
    return int64_t(b.tv_sec - a.tv_sec) * 1000000000 + (b.tv_nsec - a.tv_nsec);
  };
  for (auto _ : state) {
    for (int i = 0; i < kPasses; ++i) {
      const bool first = i == 0;
      module_ns.push_back(timed([&] { module.Pass(kind, length, first); }));
      plain_ns.push_back(timed([&] { plain.Pass(kind, length, first); }));
    }
  }
  const auto median = [](std::vector<int64_t>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return double(v[v.size() / 2]);
  };
  const double m = median(module_ns), p = median(plain_ns);
  state.counters["module_us"] = m / 1000;
  state.counters["plain_us"] = p / 1000;
  state.counters["ratio"] = p / m;
}
BENCHMARK(BM_PassVsPlainPass)->Apply(Figures);

}  // namespace
}  // namespace vt::stream

BENCHMARK_MAIN();
