#pragma once
// GLYPHS's message handlers and step machines.
#include "framework/msg_handler.h"
#include "platform/memory/far_ptr.h"

namespace vt::glyphs {

void ProcessMessage(FarPtr in, FarPtr reply_ptr);
void RunTest(MSG_HANDLER& h);
void SetMemory(MSG_HANDLER& h);
void SetConfig(MSG_HANDLER& h);
void CancelTest(MSG_HANDLER& h);

}  // namespace vt::glyphs
