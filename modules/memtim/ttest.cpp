// MEMTIM's message handlers and the step machines of its five kinds of test.
#include <cstring>

#include "framework/test_lookup.h"
#include "modules/memtim/memtim.h"
#include "platform/devices/pit.h"
#include "platform/machine.h"
#include "platform/runtime/delay.h"
#include "platform/runtime/format.h"
#include "platform/runtime/result_note.h"

namespace vt::memtim {
namespace {

const TocRecord& Record(int16_t nr) { return Globals().Exported.TOC[nr]; }
const char* TestIdOf(int16_t nr) { return Machine::Current().memory().CString(Record(nr).TestId, 15); }
const char* CurrentName() { return GetStringText(Record(Globals().CurrentTestNr).NameStr); }

void Reply(MSG_HANDLER& h, int16_t id, const char* text) { h.LoadMsg(id, text); }

void ReplyDone(MSG_HANDLER& h) {
  Globals().Step = 0;
  Reply(h, MSG_DONE, "");
}

// Step 0: the status line with the test's name; `running` uses " Running %s".
void StatusLine(MSG_HANDLER& h, bool running) {
  MemtimData& g = Globals();
  rt::FormatOrPlain(g.szTemp, sizeof g.szTemp, GetStringText(StringOf(41)), CurrentName());
  if (running) rt::Format(g.szTemp, sizeof g.szTemp, " Running %s", CurrentName());
  Reply(h, MSG_STATUS, g.szTemp);
}

void ReplyValue(MSG_HANDLER& h, int16_t nr, uint64_t value) {
  MemtimData& g = Globals();
  rt::Format(g.szTemp, sizeof g.szTemp, "%s %llu", TestIdOf(nr), value);
  Reply(h, MSG_RESULT, g.szTemp);
}

// With an XMS driver the write range is not found and its addresses stay 0: they stand
// for nothing measured, and the shell is told so.
void NoteRangeNotFound(bool read, int16_t nr) {
  if (read || !Globals().XMS_here) return;
  rt::NoteNoFigure(TestIdOf(nr), GetStringText(StringOf(56)));
}

// The rate of the measurement just made, with the timer counts its blocks took (channel
// 0's counter runs down by two per count in mode 3); when they took 0 counts together,
// the result file says the interval was too short to resolve. A range that held no
// block (its end not above its start) timed nothing: its rate stands for nothing.
void ReplyRate(MSG_HANDLER& h) {
  MemtimData& g = Globals();
  const char* id = TestIdOf(g.CurrentTestNr);
  const uint64_t counts = g.CountsTimed / Machine::Current().pit().CountStep(0);
  rt::NoteResultBasis(id, {counts, "timer count", 1.0 / MachineClock::kPitHz});
  if (g.TooShort) rt::NoteResult(id, GetStringText(StringOf(54)));
  if (g.BlocksTimed == 0) rt::NoteNoFigure(id, GetStringText(StringOf(kNoBlockInRange)));
  ReplyValue(h, g.CurrentTestNr, g.Rate);
}

// Error path of the extended test: MSG_ERROR with the text's address, back to step 1.
void ExtendedError(MSG_HANDLER& h, uint32_t string) {
  MemtimData& g = Globals();
  rt::Format(g.szTemp, sizeof g.szTemp, "%p", GetStringAuto(string));
  Reply(h, MSG_ERROR, g.szTemp);
  g.Step = 1;
}

bool SaysNotApplicable(uint32_t string) {
  return string == StringOf(kNeeds386) || string == StringOf(kNoVideoMemory) || string == StringOf(kNoExtendedMemory);
}

// The result of a video, ROM or conventional measurement, or its error as the status;
// hardware the machine lacks makes the test not applicable.
void ResultOrStatus(MSG_HANDLER& h, uint16_t kind) {
  MemtimData& g = Globals();
  const TocRecord& rec = Record(g.CurrentTestNr);
  g.Result = TGTimeMemory(kind, rec.Width, rec.ReadTest, &g.Rate);
  if (g.Result == 0) return ReplyRate(h);
  rt::Format(g.szTemp, sizeof g.szTemp, "%s", GetStringText(g.Result));
  if (SaysNotApplicable(g.Result)) rt::NoteNotApplicable(g.szTemp);
  Reply(h, MSG_STATUS, g.szTemp);
}

// What the extended test needs and the machine lacks: extended memory, or an 80386 for
// 32-bit accesses; 0 when it has both.
uint32_t ExtendedAbsence(uint16_t width) {
  const MemtimData& g = Globals();
  if (!HasExtendedMemory()) return StringOf(kNoExtendedMemory);
  if (width == 8 && g.processor < 7) return StringOf(kNeeds386);
  return 0;
}

void ReleaseLockTable() {
  MemtimData& g = Globals();
  if (g.XMSislocked != 0) {
    XMS_unloadlocktable(LockTable(g.XMSlockP, g.XMSislocked), g.XMSislocked);
    g.XMSislocked = 0;
  }
}

}  // namespace

XMSLockEntry* LockTable(FarPtr p, uint16_t n) {
  if (p.IsNull()) return nullptr;
  return reinterpret_cast<XMSLockEntry*>(Machine::Current().memory().Span(p, uint32_t(n ? n : 1) * sizeof(XMSLockEntry)));
}

void ProcessMessage(FarPtr in, FarPtr reply_ptr) {
  OwnDataSegment own;
  MemtimData& g = Globals();
  if (g.FirstTimeFlag) {
    g.MsgHandler.Init();
    g.MsgHandler.SetProcessFunct(MSG_RUN_TEST, RunTest);
    g.MsgHandler.SetProcessFunct(MSG_SET_MEMORY, SetMemory);
    g.MsgHandler.SetProcessFunct(MSG_CANCEL_TEST, CancelTest);
    g.MsgHandler.SetProcessFunct(MSG_STRINGS, ILS_SetStringPtrs);
    g.FirstTimeFlag = 0;
  }
  g.MsgHandler.ReceiveMsg(in);
  g.MsgHandler.ProcessMsg();
  Machine::Current().memory().Write<FarPtr>(reply_ptr, g.MsgHandler.Far());
}

void RunTest(MSG_HANDLER& h) {
  MemtimData& g = Globals();
  if (g.Exported.initDone == 0) {
    g.XMSislocked = 0;
    g.XMSlockP = FarPtr{};
    g.extptr1 = FarPtr{};
    Memtype_init();
    g.Exported.initDone = 1;
  }
  if (!g.ils.ilsBaseInit) return ILS_BaseInit(h, kLanguageModule);
  const int16_t nr = FindTestNumber(h.MsgText(), kRecords, TestIdOf);
  g.CurrentTestNr = nr;
  switch (nr) {
    case 0:
    case 3:
    case 6:
    case 9:
    case 12:
    case 15: return DoExtendedTiming(h);
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23: return DoGraphicTiming(h);
    case 24:
    case 25:
    case 26: return DoBIOSTiming(h);
    case 27:
    case 28:
    case 29:
    case 30: return DoTextVideoTiming(h);
    case 31:
    case 32:
    case 33:
    case 34: return DoConventionalTiming(h);
    default: return ReplyDone(h);
  }
}

void AllocMem(MSG_HANDLER& h, FarPtr* p, uint16_t bytes) {
  MemtimData& g = Globals();
  g.MemReqBufferPtr = Far(p);
  *p = FarPtr{};
  rt::Format(g.szTemp, sizeof g.szTemp, "%lu", uint32_t(uint16_t((bytes + 16) / 4)));
  Reply(h, MSG_GET_MEMORY, g.szTemp);
}

void FreeMem(MSG_HANDLER& h, FarPtr* p) {
  MemtimData& g = Globals();
  if (p->IsNull()) return Reply(h, MSG_NULL, "");
  rt::Format(g.szTemp, sizeof g.szTemp, "%p", *p);
  *p = FarPtr{};
  Reply(h, MSG_FREE_MEMORY, g.szTemp);
}

void SetMemory(MSG_HANDLER& h) {
  MemtimData& g = Globals();
  FarPtr lent{};
  rt::Scan(h.MsgText(), "%p", &lent);
  Machine::Current().memory().Write<FarPtr>(g.MemReqBufferPtr, lent);
  if (!lent.IsNull()) return Reply(h, MSG_NULL, "");
  rt::FormatOrPlain(g.szTemp, sizeof g.szTemp, GetStringText(StringOf(53)), CurrentName());
  rt::Format(g.MsgTemp, sizeof g.MsgTemp, "%p", Far(g.szTemp));
  Reply(h, MSG_ERROR, g.MsgTemp);
}

void DoExtendedTiming(MSG_HANDLER& h) {
  MemtimData& g = Globals();
  const TocRecord& rec = Record(g.CurrentTestNr);
  const bool read = rec.ReadTest == 1;
  switch (g.Step++) {
    case 0: return StatusLine(h, false);
    case 1:
      resetRWRanges();
      return Reply(h, MSG_NULL, "");
    case 2: {
      if (const uint32_t absent = ExtendedAbsence(rec.Width)) {
        // Not applicable: the reason as the status, no rate and no range; done next.
        rt::Format(g.szTemp, sizeof g.szTemp, "%s", GetStringText(absent));
        rt::NoteNotApplicable(g.szTemp);
        g.Step = 8;
        return Reply(h, MSG_STATUS, g.szTemp);
      }
      // A lock table an earlier failed run left loaded is released first.
      ReleaseLockTable();
      g.Exported.xmsState = 0;
      g.Result = 0;
      Reply(h, MSG_NULL, "");
      if (read || !g.XMS_here) return;
      g.Exported.xmsState = 1;
      uint16_t n = 0;
      XMS_NUMHANDLES(&n);
      if (n == 0) return ExtendedError(h, StringOf(50));
      if (!g.XMSlockP.IsNull()) {
        // The block is still lent: used again when it holds the table, else given back
        // and asked for anew at this step.
        if (n <= g.LockCapacity) {
          g.Exported.xmsState = 2;
          return;
        }
        g.Exported.xmsState = 0;
        --g.Step;
        return FreeMem(h, &g.XMSlockP);
      }
      AllocMem(h, &g.XMSlockP, uint16_t(8 * n));
      g.LockCapacity = n;
      g.Exported.xmsState = 2;
      return;
    }
    case 3: {
      if (g.Exported.xmsState != 2) return Reply(h, MSG_NULL, "");
      if (g.XMSlockP.IsNull()) return ExtendedError(h, StringOf(51));
      g.XMSislocked = XMS_loadlocktable(LockTable(g.XMSlockP, g.LockCapacity));
      g.usableEntries = g.XMSislocked;
      const XMSLockEntry* table = LockTable(g.XMSlockP, g.XMSislocked);
      for (uint16_t i = 0; g.usableEntries > 0 && table[i].SizeKB == 0; ++i) --g.usableEntries;
      if (g.XMSislocked == 0 || g.usableEntries == 0) return ExtendedError(h, StringOf(51));
      return Reply(h, MSG_NULL, "");
    }
    case 4:
      g.Result = TGTimeMemory(1, rec.Width, rec.ReadTest, &g.Rate);
      if (g.Result == 0) return ReplyRate(h);
      return ExtendedError(h, g.Result);
    case 5:
      if (g.Exported.xmsState != 2) return Reply(h, MSG_NULL, "");
      ReleaseLockTable();
      return FreeMem(h, &g.XMSlockP);
    case 6:
      NoteRangeNotFound(read, int16_t(g.CurrentTestNr + 1));
      return ReplyValue(h, int16_t(g.CurrentTestNr + 1), read ? g.userReadStart : g.userWriteStart);
    case 7:
      NoteRangeNotFound(read, int16_t(g.CurrentTestNr + 2));
      return ReplyValue(h, int16_t(g.CurrentTestNr + 2), read ? g.userReadEnd : g.userWriteEnd);
    default:
      g.usableEntries = 1;
      return ReplyDone(h);
  }
}

void DoGraphicTiming(MSG_HANDLER& h) {
  MemtimData& g = Globals();
  const bool text = g.CurrentTestNr >= 27;
  switch (g.Step++) {
    case 0: return StatusLine(h, text);
    case 1: return ResultOrStatus(h, text ? 4 : 5);
    case 2:
      return Reply(h, MSG_NULL, "");
    case 3: return Reply(h, MSG_RESTORE_SCREEN, "");
    default: return ReplyDone(h);
  }
}

void DoTextVideoTiming(MSG_HANDLER& h) { DoGraphicTiming(h); }

void DoBIOSTiming(MSG_HANDLER& h) {
  switch (Globals().Step++) {
    case 0: return StatusLine(h, false);
    case 1: return ResultOrStatus(h, 3);
    default:
      return ReplyDone(h);
  }
}

void DoConventionalTiming(MSG_HANDLER& h) {
  MemtimData& g = Globals();
  Reply(h, MSG_NULL, "");
  switch (g.Step++) {
    case 0: return StatusLine(h, true);
    case 1:
      g.convsize = 15;
      return AllocMem(h, &g.extptr1, uint16_t(15 * kBlockBytes));
    case 2:
      if (!g.extptr1.IsNull()) {
        // One block fewer than granted is timed; the zero-byte request leaves none.
        if (g.convsize > 0) --g.convsize;
        return;
      }
      if (g.convsize == 0) return Reply(h, MSG_STATUS, GetStringText(StringOf(52)));
      --g.convsize;
      --g.Step;
      return AllocMem(h, &g.extptr1, uint16_t(g.convsize * kBlockBytes));
    case 3:
      if (g.extptr1.IsNull()) return;
      if (g.convsize > 0) return ResultOrStatus(h, 2);
      // A grant with no whole block left after holding one back times nothing.
      return Reply(h, MSG_STATUS, GetStringText(StringOf(52)));
    case 4:
      if (!g.extptr1.IsNull()) FreeMem(h, &g.extptr1);
      return;
    default: return ReplyDone(h);
  }
}

void CancelTest(MSG_HANDLER& h) {
  MemtimData& g = Globals();
  switch (g.CancelStep++) {
    case 0:
      ReleaseLockTable();
      return FreeMem(h, &g.XMSlockP);
    case 1:
      g.convsize = 0;
      return FreeMem(h, &g.extptr1);
    case 2: return Reply(h, MSG_RESTORE_SCREEN, "");
    case 3: return Reply(h, MSG_STATUS, "");
    case 4: return Reply(h, MSG_STATUS, GetStringText(StringOf(3)));
    case 5:
      rt::Delay(1000);
      return Reply(h, MSG_STATUS, "");
    default:
      g.Step = 0;
      g.CancelStep = 0;
      return Reply(h, MSG_DONE, "");
  }
}

}  // namespace vt::memtim
