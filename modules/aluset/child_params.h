#pragma once
// What ALUSET hands its child programs: argument vectors and texts in its data segment.
#include <cstdint>

#include "modules/aluset/aluset_data.h"

namespace vt::aluset {

// Integer mix child: bufptrs and buf (the block's address segment * 65536 + offset in
// lower-case base 16), ChildName, ChildArgv = {ChildName, buf, null}.
void BuildMixArguments(AlusetData& g, const char* program, FarPtr block);
// FPUMILL: DataSegText (the data segment as a signed 16-bit decimal), ResultOffText (the
// offset of Result), FloatArgv = {"FPUMILL.EXE", "1234", "1024", DataSegText,
// ResultOffText, null}.
void BuildFloatArguments(AlusetData& g);

}  // namespace vt::aluset
