#pragma once
// PIXELS's entry, its request handlers and the step machines of its tests.
#include "framework/msg_handler.h"
#include "platform/memory/far_ptr.h"

namespace vt::pixels {

void ProcessMessage(FarPtr in, FarPtr reply_ptr);

void RunTest(MSG_HANDLER& h);
void SetMemory(MSG_HANDLER& h);
void SetConfig(MSG_HANDLER& h);
void CancelTest(MSG_HANDLER& h);

// Tests 0-2 (fills) and 3-8 (strip copies), one step per run request.
void RunWrite0(MSG_HANDLER& h);
void RunBitBlt(MSG_HANDLER& h);

// isVGA from the shell's display code: 1 for 9 (VGA), -1 for 5 (monochrome), else 0.
int16_t IsVgaFor(uint16_t display);

}  // namespace vt::pixels
