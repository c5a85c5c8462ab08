#include "framework/processor_class.h"
#include "modules/glyphs/glyphs.h"

#include "framework/process_message.h"
#include "framework/test_lookup.h"
#include "framework/tick_timing.h"
#include "modules/glyphs/glyphs_data.h"
#include "modules/glyphs/glyphs_kernels.h"
#include "platform/runtime/delay.h"
#include "platform/runtime/format.h"
#include "platform/runtime/result_note.h"
#include "strings/ilsmin.h"

namespace vt::glyphs {
namespace {

constexpr uint32_t kStatusFormat = StringId(kLanguageModule, 9);
constexpr uint32_t kCancelNotice = StringId(kLanguageModule, 10);
constexpr uint32_t kNeeds386 = StringId(kLanguageModule, 16);
// Buffer sizes in units of 4 bytes: 16 bytes more than the kernel uses.
constexpr const char* kBiosBufferUnits = "484";
constexpr const char* kDirectBufferUnits = "8004";

const char* TestId(int16_t nr) {
  return Machine::Current().memory().CString(Globals().Exported.TOC[nr].Frame.Id, 15);
}

uint32_t TestName(int16_t nr) {
  const TocFrame& record = Globals().Exported.TOC[nr].Frame;
  return uint32_t(record.NameModule) << 16 | record.NameNr;
}

void ReplyDone(MSG_HANDLER& h) {
  GlyphsData& g = Globals();
  g.Step = 0;
  g.CancelStep = 0;
  h.LoadMsg(MSG_DONE, "");
}

// Gives the lent block back (MSG_FREE_MEMORY with its address), or loads MSG_NULL.
void FreeTextBuffer(MSG_HANDLER& h) {
  GlyphsData& g = Globals();
  if (g.TextBuffer.IsNull()) return h.LoadMsg(MSG_NULL, "");
  rt::Format(g.szTemp, sizeof g.szTemp, "%p", g.TextBuffer);
  g.TextBuffer = FarPtr{};
  h.LoadMsg(MSG_FREE_MEMORY, g.szTemp);
}

int64_t RunKernel(int16_t nr) {
  switch (nr) {
    case 0: return int64_t(fnBiosWrite(0, kKernelTicks));
    case 1: return int64_t(fnBiosWrite(1, kKernelTicks));
    case 2: return int64_t(fnDirectWrite(8, kKernelTicks));
    case 3: return int64_t(fnDirectWrite(16, kKernelTicks));
    default: return int64_t(fnDirectWrite(32, kKernelTicks));
  }
}

// Whether test `nr` can run here by its processor; the reason kept if not.
bool Applicable(int16_t nr) {
  GlyphsData& g = Globals();
  g.AbsentReason[0] = 0;
  if (nr == 4 && !Has32BitMoves()) rt::Format(g.AbsentReason, sizeof g.AbsentReason, "%s", GetStringText(kNeeds386));
  return g.AbsentReason[0] == 0;
}

// The result; a test that cannot run on this machine says why instead, and a failed
// one (its error box shown) has no value to report.
void ReplyResult(MSG_HANDLER& h) {
  GlyphsData& g = Globals();
  if (g.AbsentReason[0]) {
    rt::NoteNotApplicable(g.AbsentReason);
    return h.LoadMsg(MSG_STATUS, g.AbsentReason);
  }
  if (g.Result < 0) return h.LoadMsg(MSG_NULL, "");
  // The ticks of the timed loop behind the figure, used up (a kernel that did not run
  // leaves none).
  rt::NoteResultBasis(TestId(g.CurrentTestNr), TickBasis(uint32_t(g.StopTicks - g.StartTicks)));
  g.StartTicks = g.StopTicks;
  rt::Format(g.szTemp, sizeof g.szTemp, "%s %llu", TestId(g.CurrentTestNr), uint64_t(g.Result));
  h.LoadMsg(MSG_RESULT, g.szTemp);
}

// RunBios (tests 0 and 1) and RunDirectWrite (tests 2 to 4): the same steps.
void RunScreenTest(MSG_HANDLER& h, const char* buffer_units) {
  GlyphsData& g = Globals();
  switch (g.Step++) {
    case 0:
      rt::FormatOrPlain(g.szTemp, sizeof g.szTemp, GetStringText(kStatusFormat), GetStringText(TestName(g.CurrentTestNr)));
      return h.LoadMsg(MSG_STATUS, g.szTemp);
    case 1: return h.LoadMsg(MSG_CONFIG_WANTED, "");
    case 2:
      g.TextBuffer = FarPtr{};
      return h.LoadMsg(MSG_GET_MEMORY, buffer_units);
    case 3: {
      const bool applicable = Applicable(g.CurrentTestNr);
      g.Result = g.TextBuffer.IsNull() ? -1 : applicable ? RunKernel(g.CurrentTestNr) : 0;
      return FreeTextBuffer(h);
    }
    case 4: return h.LoadMsg(MSG_RESTORE_SCREEN, "");
    case 5: return h.LoadMsg(MSG_STATUS, "");
    case 6: return ReplyResult(h);
    default: return ReplyDone(h);
  }
}

}  // namespace

void ProcessMessage(FarPtr in, FarPtr reply_ptr) {
  DispatchModuleMessage<GlyphsData>(in, reply_ptr, [](GlyphsData& g) {
    g.MsgHandler.SetProcessFunct(MSG_RUN_TEST, RunTest);
    g.MsgHandler.SetProcessFunct(MSG_SET_MEMORY, SetMemory);
    g.MsgHandler.SetProcessFunct(MSG_CANCEL_TEST, CancelTest);
    g.MsgHandler.SetProcessFunct(MSG_SET_CONFIG, SetConfig);
    g.MsgHandler.SetProcessFunct(MSG_STRINGS, ILS_SetStringPtrs);
  });
}

void RunTest(MSG_HANDLER& h) {
  GlyphsData& g = Globals();
  g.CurrentTestNr = 0;
  if (!g.ils.ilsBaseInit) return ILS_BaseInit(h, kLanguageModule);
  const char* id = h.MsgText();
  const int16_t nr = FindTestNumber(id, g.Exported.NrOfTestsInGroup, TestId);
  if (nr == g.Exported.NrOfTestsInGroup) {
    g.Step = 0;
    return h.LoadMsg(MSG_DONE, "");
  }
  g.CurrentTestNr = nr;
  RunScreenTest(h, nr < 2 ? kBiosBufferUnits : kDirectBufferUnits);
}

void SetMemory(MSG_HANDLER& h) {
  GlyphsData& g = Globals();
  rt::Scan(h.MsgText(), "%p", &g.TextBuffer);
  if (!g.TextBuffer.IsNull()) return h.LoadMsg(MSG_NULL, "");
  rt::Format(g.szTemp, sizeof g.szTemp, "Unable to allocate memory for %s test", GetStringText(TestName(g.CurrentTestNr)));
  rt::Format(g.MsgTemp, sizeof g.MsgTemp, "%p", Far(g.szTemp));
  h.LoadMsg(MSG_ERROR, g.MsgTemp);
}

void SetConfig(MSG_HANDLER& h) {
  rt::Scan(h.MsgText(), "%p", &Globals().SysConfig);
  h.LoadMsg(MSG_NULL, "");
}

void CancelTest(MSG_HANDLER& h) {
  GlyphsData& g = Globals();
  switch (g.CancelStep++) {
    case 0: return FreeTextBuffer(h);
    case 1: return h.LoadMsg(MSG_RESTORE_SCREEN, "");
    case 2: return h.LoadMsg(MSG_STATUS, "");
    case 3: return h.LoadMsg(MSG_STATUS, GetStringText(kCancelNotice));
    case 4:
      rt::Delay(1000);
      return h.LoadMsg(MSG_STATUS, "");
    default: return ReplyDone(h);
  }
}

}  // namespace vt::glyphs
