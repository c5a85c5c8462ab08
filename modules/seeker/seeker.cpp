// SEEKER's entry, the handlers of the shell's requests and answers, and the cancel
// sequence.
#include "modules/seeker/seeker.h"

#include <iterator>

#include "framework/process_message.h"
#include "framework/test_lookup.h"
#include "modules/seeker/seeker_data.h"
#include "platform/runtime/delay.h"
#include "platform/runtime/format.h"

namespace vt::seeker {
namespace {

const char* TestId(int16_t nr) { return Globals().TestIds[nr]; }

uint32_t TestName() {
  const TocFrame& record = Globals().Exported.TOC[Globals().CurrentTestNr].Frame;
  return StringId(record.NameModule, record.NameNr);
}

}  // namespace

void ProcessMessage(FarPtr in, FarPtr reply_ptr) {
  DispatchModuleMessage<SeekerData>(in, reply_ptr, [](SeekerData& g) {
    g.MsgHandler.SetProcessFunct(MSG_RUN_TEST, RunTest);
    g.MsgHandler.SetProcessFunct(MSG_SET_MEMORY, SetMemory);
    g.MsgHandler.SetProcessFunct(MSG_CANCEL_TEST, CancelTest);
    g.MsgHandler.SetProcessFunct(MSG_VERIFY_PARAMS, VerifyParams);
    g.MsgHandler.SetProcessFunct(MSG_SET_CRIT_ERR, SetCritErr);
    g.MsgHandler.SetProcessFunct(MSG_STRINGS, SetStrings);
    g.PromptForBiosParams = 1;
    g.PromptForDosParams = 1;
    g.Params.Disk = 1;
    g.Params.Reps = 3;
  });
}

void RunTest(MSG_HANDLER& h) {
  SeekerData& g = Globals();
  g.CurrentTestNr = 0;
  if (!g.ils.ilsBaseInit) return ILS_BaseInit(h, kLanguageModule);
  const char* id = h.MsgText();
  const int16_t nr = FindTestNumber(id, kTests, TestId);
  if (nr == kTests) {
    g.Step = 0;
    return Reply(h, MSG_DONE);
  }
  g.CurrentTestNr = nr;
  switch (nr) {
    case 0: return RunBiosSeekSeq(h);
    case 1: return RunBiosSeekRand(h);
    default: return RunDosAccess(h);
  }
}

void SetMemory(MSG_HANDLER& h) {
  SeekerData& g = Globals();
  FarPtr block{};
  rt::Scan(h.MsgText(), "%p", &block);
  (g.MemReqBufferNr == 1 ? g.RandBuffer : g.ReadBuffer) = block;
  if (!block.IsNull()) return Reply(h, MSG_NULL);
  rt::Format(g.MsgTemp, sizeof g.MsgTemp, "%s", "Error in allocating memory\n");
  ReplyPointer(h, MSG_ERROR, Far(g.MsgTemp));
}

void SetCritErr(MSG_HANDLER& h) {
  rt::Scan(h.MsgText(), "%p", &Globals().CRITERR);
  Reply(h, MSG_NULL);
}

void SetStrings(MSG_HANDLER& h) {
  SeekerData& g = Globals();
  const StringCopy copies[] = {
      {g.Repetitions, 30, text::kRepetitionsLabel}, {g.Ok, 6, StringId(0, 6)},   {g.Cancel, 20, StringId(0, 7)},
      {g.BiosParms, 40, text::kSeekDialogTitle},    {g.DriveLetter, 30, text::kDriveLetterLabel}, {g.DiskNum, 30, text::kDiskNumberLabel},
      {g.DiskParms, 40, text::kDosAccessDialogTitle}};
  ILS_SetStringInit(h, copies);
}

void CancelTest(MSG_HANDLER& h) {
  SeekerData& g = Globals();
  switch (g.CancelStep++) {
    case 0: return GiveBack(h, g.RandBuffer);
    case 1: return GiveBack(h, g.ReadBuffer);
    case 2: return Reply(h, MSG_STATUS);
    case 3: return Reply(h, MSG_STATUS, GetStringText(text::kCancelling));
    case 4:
      rt::Delay(1000);
      return Reply(h, MSG_STATUS);
    default: return ReplyDone(h);
  }
}

void Reply(MSG_HANDLER& h, int16_t id, const char* text) { h.LoadMsg(id, text); }

void ReplyPointer(MSG_HANDLER& h, int16_t id, FarPtr p) {
  SeekerData& g = Globals();
  rt::Format(g.szTemp, sizeof g.szTemp, "%p", p);
  Reply(h, id, g.szTemp);
}

void ReplyTestStatus(MSG_HANDLER& h) {
  SeekerData& g = Globals();
  rt::FormatOrPlain(g.szTemp, sizeof g.szTemp, GetStringText(text::kPreparing), GetStringText(TestName()));
  Reply(h, MSG_STATUS, g.szTemp);
}

void ReplyPassStatus(MSG_HANDLER& h) {
  SeekerData& g = Globals();
  rt::FormatOrPlain(g.szTemp, sizeof g.szTemp, GetStringText(text::kPassOf), GetStringText(TestName()), g.CurrentRep,
                    g.Params.Reps);
  Reply(h, MSG_STATUS, g.szTemp);
}

void ReplyValue(MSG_HANDLER& h, int16_t id, uint64_t value) {
  SeekerData& g = Globals();
  rt::Format(g.szTemp, sizeof g.szTemp, "%s %llu", TestId(g.CurrentTestNr), value);
  Reply(h, id, g.szTemp);
}

void GiveBack(MSG_HANDLER& h, FarPtr& block) {
  if (block.IsNull()) return Reply(h, MSG_NULL);
  const FarPtr held = block;
  block = FarPtr{};
  ReplyPointer(h, MSG_FREE_MEMORY, held);
}

void ReplyDone(MSG_HANDLER& h) {
  SeekerData& g = Globals();
  g.Step = 0;
  g.CancelStep = 0;
  Reply(h, MSG_DONE);
}

}  // namespace vt::seeker
