// Cost of the platform in the places a timed loop meets it: one request/reply exchange
// through a module's ProcessMessage, and one clock read.
#include <benchmark/benchmark.h>

#include "framework/data_segment.h"
#include "framework/process_message.h"
#include "framework/tick_timing.h"
#include "platform/runtime/program.h"

namespace vt {
namespace {

#pragma pack(push, 1)
struct BenchData {
  int16_t FirstTime;
  MSG_HANDLER MsgHandler;
  MSG_HANDLER Shell;
};
#pragma pack(pop)

void Answer(MSG_HANDLER& h) { h.LoadMsg(MSG_STATUS, "step"); }

void ProcessMessage(FarPtr in, FarPtr reply) {
  DispatchModuleMessage<BenchData>(in, reply, [](BenchData& g) { g.MsgHandler.SetProcessFunct(MSG_RUN_TEST, Answer); });
}

void BM_RequestReply(benchmark::State& state) {
  MachineProfile p;
  p.virtual_clock = true;
  rt::ProgramContext program(sizeof(BenchData), Machine::Create(p));
  auto& d = DataSegment<BenchData>::Get();
  d.FirstTime = 1;
  d.Shell.Init();
  d.Shell.EnableSend(program.machine().code().FarOf<MsgSendFn>(ProcessMessage));
  for (auto _ : state) {
    d.Shell.SendMsg(MSG_RUN_TEST, "KORVA ALUSET007");
    benchmark::DoNotOptimize(d.Shell.InMsg);
  }
}
BENCHMARK(BM_RequestReply);

void BM_ClockRead(benchmark::State& state) {
  rt::ProgramContext program(16, Machine::Create(MachineProfile{}));
  for (auto _ : state) benchmark::DoNotOptimize(ClockTicks());
}
BENCHMARK(BM_ClockRead);

void BM_HostClockRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MachineClock::HostMonotonicNs());
}
BENCHMARK(BM_HostClockRead);

}  // namespace
}  // namespace vt

BENCHMARK_MAIN();
