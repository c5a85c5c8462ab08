#pragma once
#include "framework/data_segment.h"
#include "framework/msg_handler.h"
#include "platform/machine.h"

namespace vt {

// The body of every module's ProcessMessage: make the module's own data segment
// current, initialise on the first call (`first_time` registers the handlers and sets
// the defaults), dispatch the request and hand back the address of the module's one
// outgoing message. T has the 16-bit `FirstTime` flag and the endpoint `MsgHandler`.
template <class T, class FirstTime>
void DispatchModuleMessage(FarPtr in, FarPtr reply_ptr, FirstTime&& first_time) {
  OwnDataSegment own;
  T& g = DataSegment<T>::Get();
  if (g.FirstTime) {
    g.MsgHandler.Init();
    first_time(g);
    g.FirstTime = 0;
  }
  g.MsgHandler.ReceiveMsg(in);
  g.MsgHandler.ProcessMsg();
  Machine::Current().memory().Write<FarPtr>(reply_ptr, g.MsgHandler.Far());
}

}  // namespace vt
