#include "children/fpumill/fpumill_args.h"

#include "platform/runtime/format.h"

namespace vt::fpumill {
namespace {

// A decimal number as the 16-bit run time reads it; no digits read as 0.
int16_t ReadDecimal16(const char* text) {
  int16_t value = 0;
  if (rt::Scan(text, "%d", &value) != 1) return 0;
  return value;
}

}  // namespace

FpumillArgs ReadFpumillArgs(int argc, const char* const* argv) {
  FpumillArgs args;
  if (argc < 3 || ReadDecimal16(argv[1]) != kLaunchMarker) return args;
  args.launched = true;
  args.count = ReadDecimal16(argv[2]);
  if (argc >= 5)
    args.result_target = FarPtr{uint16_t(ReadDecimal16(argv[4])), uint16_t(ReadDecimal16(argv[3]))};
  return args;
}

}  // namespace vt::fpumill
