// FPUMILL: the floating-point mix that ALUSET has the shell start. It times the mix on
// the coprocessor or the emulator (the run time's choice) and writes its score into the
// module's Result, at the segment and offset its command line gives.
#include <cstdio>
#include <exception>

#include "children/fpumill/float_mill.h"
#include "children/fpumill/fpumill_args.h"
#include "framework/data_segment.h"
#include "platform/runtime/program.h"

using namespace vt;
using namespace vt::fpumill;

int main(int argc, char** argv) {
  const FpumillArgs args = ReadFpumillArgs(argc, argv);
  if (!args.launched) {
    std::fputs(kNotice, stdout);
    return 0;
  }
  try {
    rt::ProgramContext program(sizeof(FpumillData));
    const rt::FloatUnit unit = rt::ChooseFloatUnitFromEnvironment(program.machine());
    const uint64_t score = RunFloatMill(unit, args.count, DataSegment<FpumillData>::Get());
    if (args.result_target) {
      // 64 bits, least significant byte first: ALUSET's Result holds the whole score.
      MachineMemory& memory = program.machine().memory();
      memory.Write<uint64_t>(memory.Linear(*args.result_target), score);
    } else {
      // Without a place for the result (arguments 3 and 4), show it instead.
      std::printf("%llu\n", static_cast<unsigned long long>(score));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "FPUMILL: %s\n", e.what());
    return 3;
  }
  return 0;
}
