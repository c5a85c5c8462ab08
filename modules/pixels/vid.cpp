#include "framework/processor_class.h"
#include "modules/pixels/vid.h"

#include "framework/process_message.h"
#include "framework/test_lookup.h"
#include "framework/tick_timing.h"
#include "modules/pixels/pixels_data.h"
#include "modules/pixels/vfills.h"
#include "platform/runtime/delay.h"
#include "platform/runtime/format.h"
#include "platform/runtime/result_note.h"

namespace vt::pixels {
namespace {

using KernelFn = uint64_t(int16_t width, int16_t ticks);

constexpr uint32_t kStatusFormat = StringId(kLanguageModule, 13);
constexpr uint32_t kCancelNotice = StringId(kLanguageModule, 14);
constexpr uint32_t kNeeds386 = StringId(kLanguageModule, 20);
constexpr int16_t kFillWidths[3] = {8, 16, 32};

const char* TestId(int16_t nr) { return Globals().TestIds[nr]; }

const char* TestName(int16_t nr) {
  const TocFrame& f = Globals().Exported.TOC[nr].Frame;
  return GetStringText(uint32_t(f.NameModule) << 16 | f.NameNr);
}

void Reply(MSG_HANDLER& h, int16_t id, const char* text) { h.LoadMsg(id, text); }

void ShowStatus(MSG_HANDLER& h) {
  PixelsData& g = Globals();
  rt::FormatOrPlain(g.szTempx, sizeof g.szTempx, GetStringText(kStatusFormat), TestName(g.CurrentTestNr));
  Reply(h, MSG_STATUS, g.szTempx);
}

// The result, with the ticks of the timed loop behind it; they are used up, so that a
// test whose kernel did not run rests on none. A test that cannot run on this machine
// says why instead, and a failed one (its error box shown) has no value to report.
void ReplyResult(MSG_HANDLER& h) {
  PixelsData& g = Globals();
  if (g.AbsentReason[0]) {
    rt::NoteNotApplicable(g.AbsentReason);
    return Reply(h, MSG_STATUS, g.AbsentReason);
  }
  if (g.Result < 0) return Reply(h, MSG_NULL, "");
  rt::NoteResultBasis(TestId(g.CurrentTestNr), TickBasis(uint32_t(g.StopIt - g.StartTicks)));
  g.StartTicks = g.StopIt;
  rt::Format(g.szTempx, sizeof g.szTempx, "%s %llu", TestId(g.CurrentTestNr), uint64_t(g.Result));
  Reply(h, MSG_RESULT, g.szTempx);
}

// Whether the running test can run here, by its move width; the reason kept if not.
bool Applicable(int16_t width) {
  PixelsData& g = Globals();
  g.AbsentReason[0] = 0;
  if (width == 32 && !Has32BitMoves())
    rt::Format(g.AbsentReason, sizeof g.AbsentReason, "%s", GetStringText(kNeeds386));
  return g.AbsentReason[0] == 0;
}

void ReplyDone(MSG_HANDLER& h) {
  PixelsData& g = Globals();
  g.Step = 0;
  g.CancelStep = 0;
  Reply(h, MSG_DONE, "");
}

// Gives a held buffer back (8 with its address) or replies 0.
void GiveBack(MSG_HANDLER& h, FarPtr& buffer) {
  PixelsData& g = Globals();
  if (buffer.IsNull()) return Reply(h, MSG_NULL, "");
  rt::Format(g.szTempx, sizeof g.szTempx, "%p", buffer);
  buffer = FarPtr{};
  Reply(h, MSG_FREE_MEMORY, g.szTempx);
}

void AskForBuffer(MSG_HANDLER& h, FarPtr& buffer, int16_t nr) {
  PixelsData& g = Globals();
  buffer = FarPtr{};
  g.BufferNr = nr;
  rt::Format(g.szTempx, sizeof g.szTempx, "%lu", kPlaneBufferUnits);
  Reply(h, MSG_GET_MEMORY, g.szTempx);
}

void ReadDisplay() {
  PixelsData& g = Globals();
  // SysConfig.Display: the word at offset 4 of the shell's record.
  g.isVGA = IsVgaFor(Machine::Current().memory().Read<uint16_t>(g.SysConfig + 4));
}

}  // namespace

int16_t IsVgaFor(uint16_t display) { return display == 9 ? 1 : display == 5 ? -1 : 0; }

void ProcessMessage(FarPtr in, FarPtr reply_ptr) {
  DispatchModuleMessage<PixelsData>(in, reply_ptr, [](PixelsData& g) {
    g.MsgHandler.SetProcessFunct(MSG_RUN_TEST, RunTest);
    g.MsgHandler.SetProcessFunct(MSG_SET_MEMORY, SetMemory);
    g.MsgHandler.SetProcessFunct(MSG_CANCEL_TEST, CancelTest);
    g.MsgHandler.SetProcessFunct(MSG_SET_CONFIG, SetConfig);
    g.MsgHandler.SetProcessFunct(MSG_STRINGS, ILS_SetStringPtrs);
    g.szTemp = Far(g.szTempx);
  });
}

void RunTest(MSG_HANDLER& h) {
  PixelsData& g = Globals();
  g.CurrentTestNr = 0;
  if (!g.ils.ilsBaseInit) return ILS_BaseInit(h, kLanguageModule);
  const char* id = h.MsgText();
  const int16_t nr = FindTestNumber(id, g.Exported.NrOfTestsInGroup, TestId);
  if (nr == g.Exported.NrOfTestsInGroup) return ReplyDone(h);
  g.CurrentTestNr = nr;
  if (nr < 3) return RunWrite0(h);
  RunBitBlt(h);
}

void SetMemory(MSG_HANDLER& h) {
  PixelsData& g = Globals();
  FarPtr block{};
  rt::Scan(h.MsgText(), "%p", &block);
  if (g.BufferNr == 1) g.PlaneBuffer1 = block;
  if (g.BufferNr == 2) g.PlaneBuffer2 = block;
  if (g.BufferNr == 3) g.PlaneBuffer3 = block;
  if (!block.IsNull()) return Reply(h, MSG_NULL, "");
  rt::Format(g.szTempx, sizeof g.szTempx, "Unable to allocate memory for %s test", TestName(g.CurrentTestNr));
  rt::Format(g.MsgTemp, sizeof g.MsgTemp, "%p", Far(g.szTempx));
  Reply(h, MSG_ERROR, g.MsgTemp);
}

void SetConfig(MSG_HANDLER& h) {
  rt::Scan(h.MsgText(), "%p", &Globals().SysConfig);
  Reply(h, MSG_NULL, "");
}

void RunWrite0(MSG_HANDLER& h) {
  PixelsData& g = Globals();
  switch (g.Step++) {
    case 0: return ShowStatus(h);
    case 1: return Reply(h, MSG_CONFIG_WANTED, "");
    case 2: {
      ReadDisplay();
      const int16_t width = kFillWidths[g.CurrentTestNr];
      g.Result = Applicable(width) ? int64_t(fnWrite0(width, kKernelTicks)) : 0;
      return Reply(h, MSG_RESTORE_SCREEN, "");
    }
    case 3: return Reply(h, MSG_STATUS, "");
    case 4: return ReplyResult(h);
    default: return ReplyDone(h);
  }
}

void RunBitBlt(MSG_HANDLER& h) {
  PixelsData& g = Globals();
  switch (g.Step++) {
    case 0: return ShowStatus(h);
    case 1: return Reply(h, MSG_CONFIG_WANTED, "");
    case 2:
      ReadDisplay();
      return AskForBuffer(h, g.PlaneBuffer1, 1);
    case 3: return AskForBuffer(h, g.PlaneBuffer2, 2);
    case 4: return AskForBuffer(h, g.PlaneBuffer3, 3);
    case 5: {
      static KernelFn* const kKernels[3] = {fnMemScrBitBlt, fnScrMemBitBlt, fnScrScrBitBlt};
      const bool held = !g.PlaneBuffer1.IsNull() && !g.PlaneBuffer2.IsNull() && !g.PlaneBuffer3.IsNull();
      const int16_t index = int16_t(g.CurrentTestNr - 3);
      const int16_t width = index % 2 ? 32 : 16;
      const bool applicable = Applicable(width);
      g.Result = !held ? -1 : applicable ? int64_t(kKernels[index / 2](width, kKernelTicks)) : 0;
      return GiveBack(h, g.PlaneBuffer3);
    }
    case 6: return GiveBack(h, g.PlaneBuffer2);
    case 7: return GiveBack(h, g.PlaneBuffer1);
    case 8: return Reply(h, MSG_RESTORE_SCREEN, "");
    case 9: return Reply(h, MSG_STATUS, "");
    case 10: return ReplyResult(h);
    default: return ReplyDone(h);
  }
}

void CancelTest(MSG_HANDLER& h) {
  PixelsData& g = Globals();
  switch (g.CancelStep++) {
    case 0: return GiveBack(h, g.PlaneBuffer3);
    case 1: return GiveBack(h, g.PlaneBuffer2);
    case 2: return GiveBack(h, g.PlaneBuffer1);
    case 3: return Reply(h, MSG_RESTORE_SCREEN, "");
    case 4: return Reply(h, MSG_STATUS, "");
    case 5: return Reply(h, MSG_STATUS, GetStringText(kCancelNotice));
    case 6:
      rt::Delay(1000);
      return Reply(h, MSG_STATUS, "");
    default: return ReplyDone(h);
  }
}

}  // namespace vt::pixels
