/*
 * Builds the children's argument vectors and texts inside the module's data segment, so the far
 * pointers stay valid after the builder returns.
 */
#include "modules/aluset/child_params.h"

#include "framework/data_image.h"
#include "platform/runtime/format.h"

namespace vt::aluset {

void BuildMixArguments(AlusetData& g, const char* program, FarPtr block) {
  g.bufptrs = Far(g.buf);
  // A block at 2345:0000 becomes "23450000".
  rt::Format(g.buf, sizeof g.buf, "%lx", uint32_t(block.seg) << 16 | block.off);
  SetText(g.ChildName, program);
  g.ChildArgv[0] = Far(g.ChildName);
  g.ChildArgv[1] = g.bufptrs;
  g.ChildArgv[2] = FarPtr{};
}

void BuildFloatArguments(AlusetData& g) {
  const FarPtr result = Far(&g.Result);
  // The segment is printed signed and the offset unsigned: segment 9000h gives "-28672".
  rt::Format(g.DataSegText, sizeof g.DataSegText, "%d", int16_t(result.seg));
  rt::Format(g.ResultOffText, sizeof g.ResultOffText, "%u", result.off);
  g.FloatArgv[0] = Far(g.FloatName);
  g.FloatArgv[1] = Far(g.LaunchMarker);
  g.FloatArgv[2] = Far(g.LoopCount);
  g.FloatArgv[3] = Far(g.DataSegText);
  g.FloatArgv[4] = Far(g.ResultOffText);
  g.FloatArgv[5] = FarPtr{};
}

}  // namespace vt::aluset
