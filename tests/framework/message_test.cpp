#include <gtest/gtest.h>

#include "framework/data_segment.h"
#include "framework/msg_handler.h"
#include "platform/runtime/program.h"

namespace vt {
namespace {

#pragma pack(push, 1)
struct Endpoints {
  MSG_HANDLER Shell;
  MSG_HANDLER Module;
  int16_t Runs;
};
#pragma pack(pop)

Endpoints& E() { return DataSegment<Endpoints>::Get(); }

// A peer whose entry dispatches through the module endpoint, as a module does.
void PeerEntry(FarPtr in, FarPtr reply) {
  Endpoints& e = E();
  e.Module.ReceiveMsg(in);
  e.Module.ProcessMsg();
  Machine::Current().memory().at<FarPtr>(reply) = e.Module.Far();
}

void ShellEntry(FarPtr in, FarPtr reply) {
  Endpoints& e = E();
  e.Shell.ReceiveMsg(in);
  e.Shell.ProcessMsg();
  Machine::Current().memory().at<FarPtr>(reply) = e.Shell.Far();
}

void AnswerDone(MSG_HANDLER& h) { h.LoadMsg(MSG_DONE, ""); }
void CountRuns(MSG_HANDLER& h) {
  // Two steps and done; the request text comes back in the status.
  ++E().Runs;
  h.LoadMsg(E().Runs < 3 ? MSG_STATUS : MSG_DONE, h.MsgText());
}
void CancelOnStatus(MSG_HANDLER& h) { h.SetCancelFlag(); }
void CountCancels(MSG_HANDLER& h) {
  ++E().Runs;
  h.LoadMsg(E().Runs < 5 ? MSG_NULL : MSG_DONE, h.MsgText());
}

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MachineProfile p;
    p.virtual_clock = true;
    program_ = std::make_unique<rt::ProgramContext>(sizeof(Endpoints), Machine::Create(p));
    E().Shell.Init();
    E().Module.Init();
    E().Shell.EnableSend(Machine::Current().code().FarOf<MsgSendFn>(PeerEntry));
  }
  std::unique_ptr<rt::ProgramContext> program_;
};

TEST_F(MessageTest, InitLeavesOnlyTheSpawnAndForceCancelSlotsInUse) {
  MSG_HANDLER& h = E().Module;
  for (int id = 0; id < kMessageSlots; ++id)
    EXPECT_EQ(h.MsgInUse(int16_t(id)), (id == MSG_SPAWN || id == MSG_FORCE_CANCEL) ? 1 : 0) << id;
  h.SetProcessFunct(MSG_RUN_TEST, AnswerDone);
  EXPECT_EQ(h.MsgInUse(MSG_RUN_TEST), 1);
}

TEST_F(MessageTest, SendingWithoutAPeerStoresTheMessageAndLeavesNoReply) {
  MSG_HANDLER& h = E().Module;
  h.InMsg = FarPtr{1, 1};
  h.SendMsg(MSG_STATUS, "hello");
  EXPECT_TRUE(h.InMsg.IsNull());
  EXPECT_EQ(h.OutMsg.Id, MSG_STATUS);
  EXPECT_STREQ(h.OutMsg.Text, "hello");
}

TEST_F(MessageTest, ReqMsgSetAnswersWhetherASlotHasAHandler) {
  E().Module.SetProcessFunct(MSG_RUN_TEST, AnswerDone);
  E().Module.SetProcessFunct(77, ReqMsgSet);
  E().Module.EnableSend(Machine::Current().code().FarOf<MsgSendFn>(ShellEntry));
  // ReqMsgSet answers with a nested message 21 to its peer; the outer reply is that
  // message too, since the handler loads nothing else.
  E().Shell.SendMsg(77, "1");
  EXPECT_EQ(E().Shell.InId(), MSG_IN_USE);
  EXPECT_STREQ(E().Shell.MsgText(), "1 1");
}

TEST_F(MessageTest, AHandlerThatLoadsNoReplyLeavesThePreviousOne) {
  E().Module.SetProcessFunct(MSG_RUN_TEST, CountRuns);
  E().Module.SetProcessFunct(5, ForceCancel);
  E().Shell.SendMsg(MSG_RUN_TEST, "first");
  E().Shell.SendMsg(5, "");
  EXPECT_EQ(E().Shell.InId(), MSG_STATUS);
  EXPECT_STREQ(E().Shell.MsgText(), "first");
  EXPECT_EQ(E().Module.CancelFlag, 1);
}

TEST_F(MessageTest, IdsOutsideTheTableAreNeverDispatched) {
  E().Shell.SendMsg(100, "x");
  EXPECT_EQ(E().Shell.InId(), MSG_NULL);
  E().Shell.SendMsg(-1, "x");
  EXPECT_EQ(E().Shell.InId(), MSG_NULL);
}

TEST_F(MessageTest, ExecTestRunsUntilDoneAndSwitchesToCancelOnceFlagged) {
  E().Module.SetProcessFunct(MSG_RUN_TEST, AnswerDone);
  E().Shell.ExecTest("KORVA TSTMOD001");
  EXPECT_EQ(E().Shell.InId(), MSG_DONE);

  // The shell's status handler sets the cancel flag: from then on every request is
  // MSG_CANCEL_TEST with the same id.
  E().Runs = 0;
  E().Module.SetProcessFunct(MSG_RUN_TEST, CountRuns);
  E().Module.SetProcessFunct(MSG_CANCEL_TEST, CountCancels);
  E().Shell.SetProcessFunct(MSG_STATUS, CancelOnStatus);
  E().Shell.ExecTest("KORVA TSTMOD002");
  EXPECT_EQ(E().Runs, 5);
  EXPECT_EQ(E().Module.OutMsg.Id, MSG_DONE);
  EXPECT_STREQ(E().Module.OutMsg.Text, "KORVA TSTMOD002");
  EXPECT_EQ(E().Shell.CancelFlag, 1);
}

}  // namespace
}  // namespace vt
