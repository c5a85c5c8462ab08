#include "children/fpumill/float_mill.h"

#include "children/fpumill/float_costs.h"
#include "children/fpumill/float_mix.h"
#include "platform/machine.h"

namespace vt::fpumill {

uint64_t RunFloatMill(rt::FloatUnit unit, int16_t count, FpumillData& data) {
  Machine& machine = Machine::Current();
  const ProcessorModel::Kind kind = machine.processor().kind();
  const uint64_t pass_cycles =
      machine.clock().IsPeriod() ? WithRefresh(kind, machine.period_clock().hz(), MixPassCycles(unit, kind, count)) : 0;
  if (unit == rt::FloatUnit::kCoprocessor)
    return TimedMillScore(count, [&] {
      RunCoprocessorMix(count, data.MixResult.real);
      machine.ChargeCycles(pass_cycles);
    });
  EmulatedMix emulated;
  return TimedMillScore(count, [&] {
    emulated.Run(count, data.MixResult.bits);
    machine.ChargeCycles(pass_cycles);
  });
}

}  // namespace vt::fpumill
