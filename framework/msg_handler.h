#pragma once
#include <cstdint>

#include "framework/message.h"
#include "platform/memory/far_ptr.h"

namespace vt {

struct MSG_HANDLER;

// Native forms of the far functions the endpoint stores as FarProcs.
using MsgProcessFn = void(MSG_HANDLER& handler);
// The peer's entry (a module's ProcessMessage): message in, reply pointer out.
using MsgSendFn = void(FarPtr msg, FarPtr reply_ptr);

#pragma pack(push, 1)
// A message endpoint. It lives in machine memory (in a program's data segment) with
// the byte layout below; its code is the same on the shell's side and a module's.
struct MSG_HANDLER {
  MESSAGE OutMsg;
  FarPtr InMsg;
  FarProc SendFunct;
  int16_t CancelFlag;
  FarProc ProcessFunct[kMessageSlots];

  void Init();
  void Init(FarProc send);  // the constructor with a send function
  void EnableSend(FarProc send) { SendFunct = send; }
  void SetProcessFunct(int16_t id, MsgProcessFn* handler);
  int16_t MsgInUse(int16_t id) const;
  void SetCancelFlag() { CancelFlag = 1; }
  void ResetCancelFlag() { CancelFlag = 0; }
  void ReceiveMsg(FarPtr msg) { InMsg = msg; }
  void LoadMsg(int16_t id, const char* text);
  void SendMsg(int16_t id, const char* text);
  void ProcessMsg();
  // Text of the received message (checked against the machine's memory).
  const char* MsgText() const;
  // Id of the received message.
  int16_t InId() const;
  void ExecTest(const char* test_id);

  // The endpoint's own far address (DS-relative when it lies in the current DS).
  FarPtr Far() const;
};
#pragma pack(pop)
static_assert(sizeof(MSG_HANDLER) == 130 + 4 + 4 + 2 + 400);

// Default handlers.
void NullProcess(MSG_HANDLER& h);
void SpawnProgram(MSG_HANDLER& h);
void ForceCancel(MSG_HANDLER& h);
void ReqMsgSet(MSG_HANDLER& h);

}  // namespace vt
