#pragma once
// SEEKER's entry, its request handlers, the step machines of its three tests and the
// choice of drive.
#include <cstdint>

#include "framework/msg_handler.h"
#include "platform/memory/far_ptr.h"

namespace vt::seeker {

void ProcessMessage(FarPtr in, FarPtr reply_ptr);

// Handlers registered at the first call.
void RunTest(MSG_HANDLER& h);
void SetMemory(MSG_HANDLER& h);
void CancelTest(MSG_HANDLER& h);
void VerifyParams(MSG_HANDLER& h);
void SetCritErr(MSG_HANDLER& h);
void SetStrings(MSG_HANDLER& h);

// Step machines, one step per run request.
void RunBiosSeekSeq(MSG_HANDLER& h);
void RunBiosSeekRand(MSG_HANDLER& h);
void RunDosAccess(MSG_HANDLER& h);

// Number of BIOS hard disks (INT 13h 08h for drive 80h), or -1.
int16_t GetMaxDrives();
// Facts of the DOS drive Params.Drive into `di`: 0, or -1 with the text in MsgTemp.
int16_t GetDiskParams();

// Replies shared by the steps.
void Reply(MSG_HANDLER& h, int16_t id, const char* text = "");
void ReplyPointer(MSG_HANDLER& h, int16_t id, FarPtr p);
// The status line of the current test: 7:14 with its name, or 7:15 with the name, the
// repetition and their count.
void ReplyTestStatus(MSG_HANDLER& h);
void ReplyPassStatus(MSG_HANDLER& h);
// "%s %llu": the current test's id and a value.
void ReplyValue(MSG_HANDLER& h, int16_t id, uint64_t value);
// Gives a lent block back (8 with its address, and the pointer cleared) or replies 0.
void GiveBack(MSG_HANDLER& h, FarPtr& block);
void ReplyDone(MSG_HANDLER& h);

}  // namespace vt::seeker
