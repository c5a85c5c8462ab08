#pragma once
// ALUSET's entry, its request handlers and the step machines of its tests.
#include <cstdint>

#include "framework/msg_handler.h"
#include "platform/memory/far_ptr.h"

namespace vt::aluset {

void ProcessMessage(FarPtr in, FarPtr reply_ptr);

// Handlers registered at the first call.
void RunTest(MSG_HANDLER& h);
void CancelTest(MSG_HANDLER& h);
void SetMemory(MSG_HANDLER& h);
void LogSpawnError(MSG_HANDLER& h);

// Step machines, one step per run request.
// `protected_mode`: the child runs under the DOS extender.
void RunProMix(MSG_HANDLER& h, const char* program, bool protected_mode);
void RunFpumill(MSG_HANDLER& h, FarPtr environment);
void RunStdProcTests(MSG_HANDLER& h);

// Steps every test shares: the status line naming the test (string 15 with the display
// name), the final result of the current test, the end of the test.
void ShowTestStatus(MSG_HANDLER& h);
void ReplyResult(MSG_HANDLER& h);
// After a child's run: what Result rests on. A child's timed run lasts at least its
// minimum of 182 ticks (scaled in a quick run) and it hands back no ticks, so a score
// rests on that minimum; a child that left no score (0, or the running marker) on none.
void NoteChildRun();
void ReplyDone(MSG_HANDLER& h);
// The result about to be reported was taken on the software emulation: string `text`.
void NoteEmulation(uint16_t text);
// The test does not apply to this machine: string `reason` of the module as the status.
void ReplyNotApplicable(MSG_HANDLER& h, uint16_t reason);
// Replies MSG_ERROR with "%p" (in `pointer_text`) of the text in `message`.
void ReplyErrorAt(MSG_HANDLER& h, char* pointer_text, const char* message);

}  // namespace vt::aluset
