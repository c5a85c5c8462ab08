#include "modules/aluset/procsr.h"

#include "framework/process_message.h"
#include "framework/test_lookup.h"
#include "framework/tick_timing.h"
#include "modules/aluset/aluset_data.h"
#include "platform/runtime/delay.h"
#include "platform/runtime/format.h"
#include "platform/runtime/result_note.h"
#include "strings/ilsmin.h"

namespace vt::aluset {
namespace {

constexpr const char* kMixPrograms[4] = {"ALUPN.EXE", "ALURN.EXE", "ALUP64.EXE", "ALUR64.EXE"};
constexpr uint32_t kCancelNotice = StringId(kLanguageModule, 20);
constexpr uint32_t kRunningFormat = StringId(kLanguageModule, 15);  // %s: the test

const char* TestId(int16_t nr) {
  return Machine::Current().memory().CString(Globals().Exported.TOC[nr].Frame.Id, 15);
}

}  // namespace

void ProcessMessage(FarPtr in, FarPtr reply_ptr) {
  DispatchModuleMessage<AlusetData>(in, reply_ptr, [](AlusetData& g) {
    g.MsgHandler.SetProcessFunct(MSG_RUN_TEST, RunTest);
    g.MsgHandler.SetProcessFunct(MSG_CANCEL_TEST, CancelTest);
    g.MsgHandler.SetProcessFunct(MSG_SET_MEMORY, SetMemory);
    g.MsgHandler.SetProcessFunct(MSG_SPAWN_STATUS, LogSpawnError);
    g.MsgHandler.SetProcessFunct(MSG_STRINGS, ILS_SetStringPtrs);
  });
}

void RunTest(MSG_HANDLER& h) {
  AlusetData& g = Globals();
  if (!g.ils.ilsBaseInit) return ILS_BaseInit(h, kLanguageModule);
  const char* id = h.MsgText();
  const int16_t nr = FindTestNumber(id, g.Exported.NrOfTestsInGroup, TestId);
  if (nr == g.Exported.NrOfTestsInGroup) return ReplyDone(h);
  g.CurrentTestNr = nr;
  switch (nr) {
    case 0:
    case 2: return RunProMix(h, kMixPrograms[nr], true);
    case 1:
    case 3: return RunProMix(h, kMixPrograms[nr], false);
    case 6:
    case 7: return RunStdProcTests(h);
    case 8: return RunFpumill(h, Far(g.EmuEnv));
    case 9: return RunFpumill(h, FarPtr{});
    default: return ReplyDone(h);  // tests 4 and 5 have no work
  }
}

void SetMemory(MSG_HANDLER& h) {
  AlusetData& g = Globals();
  rt::Scan(h.MsgText(), "%p", &g.ptrbuffer);
  if (!g.ptrbuffer.IsNull()) return h.LoadMsg(MSG_NULL, "");
  const uint32_t name = uint32_t(g.Exported.TOC[g.CurrentTestNr].Frame.NameModule) << 16 |
                        g.Exported.TOC[g.CurrentTestNr].Frame.NameNr;
  rt::Format(g.szTemp, sizeof g.szTemp, "Unable to allocate memory for %s test", GetStringText(name));
  rt::Format(g.MsgTemp, sizeof g.MsgTemp, "%p", Far(g.szTemp));
  h.LoadMsg(MSG_ERROR, g.MsgTemp);
}

void LogSpawnError(MSG_HANDLER& h) {
  rt::Scan(h.MsgText(), "%d", &Globals().SpawnError);
  h.LoadMsg(MSG_NULL, "");
}

void CancelTest(MSG_HANDLER& h) {
  AlusetData& g = Globals();
  switch (g.CancelStep++) {
    case 0:
      if (g.ptrbuffer.IsNull()) return h.LoadMsg(MSG_NULL, "");
      rt::Format(g.szTemp, sizeof g.szTemp, "%p", g.ptrbuffer);
      g.ptrbuffer = FarPtr{};
      return h.LoadMsg(MSG_FREE_MEMORY, g.szTemp);
    case 1: return h.LoadMsg(MSG_STATUS, "");
    case 2: return h.LoadMsg(MSG_STATUS, GetStringText(kCancelNotice));
    case 3:
      rt::Delay(1000);
      return h.LoadMsg(MSG_STATUS, "");
    default: return ReplyDone(h);
  }
}

void ShowTestStatus(MSG_HANDLER& h) {
  AlusetData& g = Globals();
  const TocFrame& record = g.Exported.TOC[g.CurrentTestNr].Frame;
  const uint32_t name = uint32_t(record.NameModule) << 16 | record.NameNr;
  rt::FormatOrPlain(g.szTemp, sizeof g.szTemp, GetStringText(kRunningFormat), GetStringText(name));
  h.LoadMsg(MSG_STATUS, g.szTemp);
}

void ReplyResult(MSG_HANDLER& h) {
  AlusetData& g = Globals();
  rt::NoteResultBasis(TestId(g.CurrentTestNr), TickBasis(g.ResultTicks));
  rt::Format(g.szTemp, sizeof g.szTemp, "%s %llu", TestId(g.CurrentTestNr), g.Result);
  h.LoadMsg(MSG_RESULT, g.szTemp);
}

void NoteEmulation(uint16_t text) {
  rt::NoteEmulation(TestId(Globals().CurrentTestNr), GetStringText(StringId(kLanguageModule, text)));
}

void ReplyNotApplicable(MSG_HANDLER& h, uint16_t reason) {
  AlusetData& g = Globals();
  rt::Format(g.szTemp, sizeof g.szTemp, "%s", GetStringText(StringId(kLanguageModule, reason)));
  rt::NoteNotApplicable(g.szTemp);
  h.LoadMsg(MSG_STATUS, g.szTemp);
}

void NoteChildRun() {
  constexpr uint32_t kRunningMarker = 0xFAFAFAFA;
  AlusetData& g = Globals();
  const bool scored = g.Result != 0 && g.Result != kRunningMarker;
  g.ResultTicks = scored ? uint64_t(ScaledMinimum(kKernelTicks)) : 0;
}

void ReplyDone(MSG_HANDLER& h) {
  AlusetData& g = Globals();
  g.Step = 0;
  g.CancelStep = 0;
  h.LoadMsg(MSG_DONE, "");
}

void ReplyErrorAt(MSG_HANDLER& h, char* pointer_text, const char* message) {
  rt::Format(pointer_text, 128, "%p", Far(message));
  h.LoadMsg(MSG_ERROR, pointer_text);
}

}  // namespace vt::aluset
