#pragma once
#include <cstdint>
#include <optional>

#include "platform/memory/far_ptr.h"

namespace vt::fpumill {

constexpr int16_t kLaunchMarker = 1234;
constexpr const char* kNotice = "Don't run this program.  Run VANTOR instead.";

// The command line: "1234", the loop count, then the segment and offset of the result,
// each a decimal number of which the low 16 bits count.
struct FpumillArgs {
  bool launched = false;               // argument 1 reads as 1234 and a count follows
  int16_t count = 0;                   // argument 2
  std::optional<FarPtr> result_target;  // arguments 3 and 4, when both are there
};

FpumillArgs ReadFpumillArgs(int argc, const char* const* argv);

}  // namespace vt::fpumill
