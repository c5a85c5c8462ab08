#pragma once
#include "framework/msg_handler.h"
#include "platform/memory/far_ptr.h"

namespace vt::stream {

// The module's entry and its handlers.
void ProcessMessage(FarPtr in, FarPtr reply_ptr);
void RunTest(MSG_HANDLER& h);
void SetMemory(MSG_HANDLER& h);
void CancelTest(MSG_HANDLER& h);
void SetCritErr(MSG_HANDLER& h);
void VerifyParams(MSG_HANDLER& h);
void EndOfGroup(MSG_HANDLER& h);
void ILS_SetStringInit(MSG_HANDLER& h);

}  // namespace vt::stream
