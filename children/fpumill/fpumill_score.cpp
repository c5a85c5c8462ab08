#include "children/fpumill/fpumill_score.h"

#include <cmath>

namespace vt::fpumill {

uint64_t FpumillScore(int32_t elapsed_ticks, uint32_t passes, int16_t count) {
  if (elapsed_ticks <= 0 || count <= 0) return 0;
  const double seconds = double(elapsed_ticks) / 18.2;
  const uint64_t total = uint64_t(passes) * uint64_t(count) * 100u;
  const double score = std::ceil(double(total) / seconds);
  return uint64_t(score);
}

}  // namespace vt::fpumill
