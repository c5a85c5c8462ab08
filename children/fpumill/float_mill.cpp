#include "children/fpumill/float_mill.h"

#include "children/fpumill/float_mix.h"

namespace vt::fpumill {

uint64_t RunFloatMill(rt::FloatUnit unit, int16_t count, FpumillData& data) {
  if (unit == rt::FloatUnit::kCoprocessor)
    return TimedMillScore(count, [&] { RunCoprocessorMix(count, data.MixResult.real); });
  EmulatedMix emulated;
  return TimedMillScore(count, [&] { emulated.Run(count, data.MixResult.bits); });
}

}  // namespace vt::fpumill
