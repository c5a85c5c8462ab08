#include "framework/msg_handler.h"

#include <cstring>

#include "framework/data_segment.h"
#include "platform/machine.h"
#include "platform/runtime/format.h"

namespace vt {
namespace {

void CopyText(char* dst, const char* text) {
  std::memset(dst, 0, kMessageTextSize);
  if (text) std::strncpy(dst, text, kMessageTextSize - 1);
}

}  // namespace

void MSG_HANDLER::Init() {
  OutMsg.Id = MSG_NULL;
  std::memset(OutMsg.Text, 0, sizeof OutMsg.Text);
  SendFunct = FarProc{};
  CancelFlag = 0;
  CodeTable& code = Machine::Current().code();
  const FarProc null_process = code.FarOf<MsgProcessFn>(NullProcess);
  for (auto& slot : ProcessFunct) slot = null_process;
  ProcessFunct[MSG_SPAWN] = code.FarOf<MsgProcessFn>(SpawnProgram);
  ProcessFunct[MSG_FORCE_CANCEL] = code.FarOf<MsgProcessFn>(ForceCancel);
}

void MSG_HANDLER::Init(FarProc send) {
  Init();
  SendFunct = send;
}

void MSG_HANDLER::SetProcessFunct(int16_t id, MsgProcessFn* handler) {
  if (id < 0 || id >= kMessageSlots) return;
  ProcessFunct[id] = Machine::Current().code().FarOf<MsgProcessFn>(handler);
}

int16_t MSG_HANDLER::MsgInUse(int16_t id) const {
  if (id < 0 || id >= kMessageSlots) return 0;
  const FarProc null_process = Machine::Current().code().FarOf<MsgProcessFn>(NullProcess);
  return ProcessFunct[id] == null_process ? 0 : 1;
}

void MSG_HANDLER::LoadMsg(int16_t id, const char* text) {
  OutMsg.Id = id;
  CopyText(OutMsg.Text, text);
}

FarPtr MSG_HANDLER::Far() const { return FarOfData(this); }

void MSG_HANDLER::SendMsg(int16_t id, const char* text) {
  LoadMsg(id, text);
  if (SendFunct.IsNull()) {
    InMsg = FarPtr{};
    return;
  }
  const FarPtr self = Far();
  const FarPtr reply_ptr = self + int32_t(offsetof(MSG_HANDLER, InMsg));
  // The peer's entry writes the address of its reply into InMsg.
  if (!Machine::Current().code().FarCall<MsgSendFn>(SendFunct, self, reply_ptr)) InMsg = FarPtr{};
}

int16_t MSG_HANDLER::InId() const {
  return Machine::Current().memory().at<MESSAGE>(InMsg).Id;
}

const char* MSG_HANDLER::MsgText() const {
  // A peer's text counts only when it ends inside its 128 bytes.
  return Machine::Current().memory().CString(InMsg + int32_t(offsetof(MESSAGE, Text)),
                                             kMessageTextSize - 1);
}

void MSG_HANDLER::ProcessMsg() {
  const int16_t id = InId();
  // Ids outside the table are never dispatched.
  if (id < 0 || id >= kMessageSlots) {
    LoadMsg(MSG_NULL, "");
    return;
  }
  if (!Machine::Current().code().FarCall<MsgProcessFn>(ProcessFunct[id], *this)) LoadMsg(MSG_NULL, "");
}

void MSG_HANDLER::ExecTest(const char* test_id) {
  char id[kMessageTextSize];
  CopyText(id, test_id);
  ResetCancelFlag();
  SendMsg(MSG_RUN_TEST, id);
  while (!InMsg.IsNull() && InId() != MSG_DONE) {
    ProcessMsg();
    SendMsg(CancelFlag == 0 ? MSG_RUN_TEST : MSG_CANCEL_TEST, id);
  }
  if (!InMsg.IsNull()) ProcessMsg();
}

void NullProcess(MSG_HANDLER& h) { h.LoadMsg(MSG_NULL, ""); }

void ForceCancel(MSG_HANDLER& h) { h.SetCancelFlag(); }

void ReqMsgSet(MSG_HANDLER& h) {
  int16_t id = 0;
  rt::Scan(h.MsgText(), "%d", &id);
  char text[kMessageTextSize];
  rt::Format(text, sizeof text, "%d %d", id, h.MsgInUse(id));
  h.SendMsg(MSG_IN_USE, text);
}

}  // namespace vt
