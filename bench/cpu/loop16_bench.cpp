// A 16-instruction 16-bit integer loop (loop16.inc) as guest code on each engine and
// as its native twin, the same instructions as x86-64 code with 16-bit operations on
// the same bytes, timed turn about in one benchmark so that both see the same host.
// Two variants of the data: P, every byte below 80h (the branch always taken), and R,
// bytes of a fixed pseudo-random sequence (the branch taken half the time at random).
// Counters: guest and native instructions per second (16 per iteration, the routine's
// 14 around the loop left out) and guest/native. Run it pinned, e.g.
// `taskset -c 13 build/bin/bench_loop16`.
#include <benchmark/benchmark.h>
#include <time.h>
#include <xbyak/xbyak.h>

#include <cstring>
#include <memory>

#include "platform/cpu/cpu.h"
#include "platform/machine.h"

namespace vt::intmix {
extern const uint8_t k_loop16_image[];
extern const size_t k_loop16_image_size;
}  // namespace vt::intmix

namespace vt::cpu {
namespace {

constexpr uint16_t kCode = 0x2000, kStack = 0x3000, kData = 0x4000;
constexpr uint16_t kScratch = 0xFFF0;  // LOOP16_SCRATCH
constexpr uint16_t kIterations = 50000;
constexpr uint64_t kInstructionsPerIteration = 16, kRoutineExtra = 14;

enum class Data { kPredictable, kRandom };

double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The data segment's 64 KiB: below 80h throughout, or xorshift bytes.
void FillData(uint8_t* bytes, Data data) {
  uint32_t x = 0x9E3779B9;
  for (uint32_t i = 0; i < 0x10000; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = data == Data::kPredictable ? uint8_t(x & 0x7F) : uint8_t(x >> 24);
  }
}

// LOOP16 in x86-64: the guest's registers as the host's 16-bit ones, SI and BX as
// offsets from the data segment's host address; the near call a host call. Called
// as uint16_t (*)(uint8_t* data, uint16_t iterations); returns DI.
class NativeLoop16 : public Xbyak::CodeGenerator {
 public:
  NativeLoop16() {
    using namespace Xbyak::util;
    Xbyak::Label next, low, join, step;
    push(rbx);
    push(rbp);
    mov(r8, rdi);
    movzx(ecx, si);
    xor_(eax, eax);
    xor_(esi, esi);
    mov(ebx, kScratch);
    xor_(edi, edi);
    xor_(ebp, ebp);
    L(next);
    mov(al, byte[r8 + rsi]);
    add(si, 1);
    mov(dx, ax);
    add(dx, bp);
    mov(word[r8 + rbx], dx);
    add(word[r8 + rbx + 2], dx);
    cmp(al, 0x80);
    jb(low);
    mov(bp, dx);
    add(bp, ax);
    jmp(join);
    L(low);
    mov(bp, ax);
    add(bp, bx);
    add(bp, si);
    L(join);
    call(step);
    dec(cx);
    jnz(next);
    movzx(eax, di);
    pop(rbp);
    pop(rbx);
    ret();
    L(step);
    add(di, dx);
    ret();
    ready();
  }
  uint16_t Run(uint8_t* data, uint16_t iterations) const {
    return getCode<uint16_t (*)(uint8_t*, uint16_t)>()(data, iterations);
  }
};

void Loop16(benchmark::State& state, Data data, Engine engine) {
  MachineProfile profile;
  profile.virtual_clock = true;
  auto machine = Machine::Create(profile);
  MachineMemory& memory = machine->memory();
  std::memcpy(memory.Span(uint32_t(kCode) * 16, uint32_t(intmix::k_loop16_image_size)), intmix::k_loop16_image,
              intmix::k_loop16_image_size);
  uint8_t* const bytes = memory.Span(uint32_t(kData) * 16, 0x10000);
  FillData(bytes, data);
  Cpu cpu(*machine, engine);
  if (cpu.LoadSegment(kSS, kStack) || cpu.LoadSegment(kDS, kData)) return state.SkipWithError("segment load failed");
  cpu.set_reg(kSP, 0xFFFE);
  const NativeLoop16 native;

  // Both sides once, untimed: translation, caches, and the same results.
  if (cpu.CallFar(kCode, 0, {kIterations, kData}).kind != RunResult::kReturned)
    return state.SkipWithError("the guest loop did not return");
  const uint16_t guest_result = cpu.reg(kAX);
  if (native.Run(bytes, kIterations) != guest_result) return state.SkipWithError("guest and native results differ");

  cpu.ResetCounts();
  double guest_seconds = 0, native_seconds = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    cpu.CallFar(kCode, 0, {kIterations, kData});
    const double t1 = ThreadSeconds();
    benchmark::DoNotOptimize(native.Run(bytes, kIterations));
    const double t2 = ThreadSeconds();
    guest_seconds += t1 - t0;
    native_seconds += t2 - t1;
  }
  const uint64_t runs = state.iterations();
  const uint64_t loop_instructions = runs * kIterations * kInstructionsPerIteration;
  if (cpu.InstructionsExecuted() != loop_instructions + runs * kRoutineExtra)
    return state.SkipWithError("the guest executed another number of instructions");
  const double guest_rate = double(loop_instructions) / guest_seconds;
  const double native_rate = double(loop_instructions) / native_seconds;
  state.counters["guest_instr/s"] = guest_rate;
  state.counters["native_instr/s"] = native_rate;
  state.counters["guest/native"] = guest_rate / native_rate;
}

BENCHMARK_CAPTURE(Loop16, P_translator, Data::kPredictable, Engine::kTranslator)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Loop16, R_translator, Data::kRandom, Engine::kTranslator)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Loop16, P_interpreter, Data::kPredictable, Engine::kInterpreter)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Loop16, R_interpreter, Data::kRandom, Engine::kInterpreter)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vt::cpu

BENCHMARK_MAIN();
