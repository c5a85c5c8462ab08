// The disk throughput module: its table of tests, the two nested step machines, the
// cancel sequence and the handlers of the shell's answers.
#include "modules/stream/disk7x.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "framework/data_image.h"
#include "framework/process_message.h"
#include "framework/test_lookup.h"
#include "framework/tick_timing.h"
#include "modules/stream/disk7.h"
#include "modules/stream/disk7x_data.h"
#include "modules/stream/disk7x_scores.h"
#include "modules/stream/dos_file.h"
#include "platform/runtime/delay.h"
#include "platform/runtime/format.h"
#include "platform/runtime/result_note.h"

namespace vt::stream {
namespace {

constexpr uint32_t kStatusFormat = Str(153), kOpenFailed = Str(155), kCreateFailed = Str(156),
                   kCancelling = Str(157), kNoReadBuffer = Str(158), kNoWriteBuffer = Str(159),
                   kNoRoomForFile = Str(163), kDialogTitle = Str(150), kDriveLetterLabel = Str(151),
                   kRepetitionsLabel = Str(152);

void Reply(MSG_HANDLER& h, int16_t id, const char* text = "") { h.LoadMsg(id, text); }

// MSG_ERROR with "%p" of the text, which stays in MsgTemp until the shell has shown it.
void ReplyError(MSG_HANDLER& h) {
  StreamData& g = Globals();
  rt::Format(g.szTemp, sizeof g.szTemp, "%p", DataSegment<StreamData>::Far(g.MsgTemp));
  Reply(h, MSG_ERROR, g.szTemp);
}

void ReplyPointer(MSG_HANDLER& h, int16_t id, FarPtr p) {
  StreamData& g = Globals();
  rt::Format(g.szTemp, sizeof g.szTemp, "%p", p);
  Reply(h, id, g.szTemp);
}

void ReplyItem(MSG_HANDLER& h, int16_t id, int record, uint64_t value) {
  StreamData& g = Globals();
  rt::Format(g.szTemp, sizeof g.szTemp, "%s %llu", g.TestIds[record], value);
  Reply(h, id, g.szTemp);
}

// The average of one kind of timing over the repetitions, with the ticks behind it.
void ReplyAverage(MSG_HANDLER& h, int record, int kind) {
  StreamData& g = Globals();
  rt::NoteResultBasis(g.TestIds[record], TickBasis(g.DiskTicks[kind]));
  ReplyItem(h, MSG_RESULT, record, ItemResult(g.DiskResults[kind], g.Params.Reps));
}

void ReplyStatus(MSG_HANDLER& h, int pass_record, int16_t rep) {
  StreamData& g = Globals();
  const char* name = GetStringText(g.Exported.TOCRec[pass_record].NameStr);
  rt::FormatOrPlain(g.szTemp, sizeof g.szTemp, GetStringText(kStatusFormat), name, rep, g.Params.Reps);
  Reply(h, MSG_STATUS, g.szTemp);
}

// Gives a lent block back: MSG_FREE_MEMORY, or MSG_NULL when none is held.
void GiveBack(MSG_HANDLER& h, FarPtr& block) {
  if (block.IsNull()) return Reply(h, MSG_NULL);
  const FarPtr held = block;
  block = FarPtr{};
  ReplyPointer(h, MSG_FREE_MEMORY, held);
}

void CloseStream() {
  StreamData& g = Globals();
  if (g.Stream < 0) return;
  dos_file::Close(g.Stream);
  g.Stream = -1;
}

// Step 6 before its timing: the write data, the scratch file at its full size (once
// per group), the file opened. False when the step ended with an error reply.
bool PrepareFile(MSG_HANDLER& h, uint32_t units) {
  StreamData& g = Globals();
  g.FileNameText[0] = g.Params.Drive;
  g.DBuff.Init(kWriteBufferBytes, g.WriteBuffer, kUnitBytes, kRandSentenceFill);
  if (!g.FileCreated) {
    const int16_t created = OpenNewFile(g.filename);
    if (created == -1) {
      rt::FormatOrPlain(g.MsgTemp, sizeof g.MsgTemp, GetStringText(kCreateFailed), g.statics.DosErrno);
      ReplyError(h);
      return false;
    }
    g.Exported.DiskSpaceNeeded = units * kUnitBytes;
    if (g.Exported.avail <= g.Exported.DiskSpaceNeeded) {
      // The empty file goes again; the pass restarts, with the dialog, so that another
      // drive can be chosen.
      dos_file::Close(created);
      dos_file::Delete(g.filename);
      CopyString(g.MsgTemp, kNoRoomForFile, sizeof g.MsgTemp - 1);
      g.PromptForParams = 1;
      g.Step = 0;
      ReplyError(h);
      return false;
    }
    CreateDiskFile(created, g.DBuff, units);
    dos_file::Close(created);
    g.FileCreated = 1;
  }
  g.Stream = OpenOldFile(g.filename);
  if (g.Stream == -1) {
    rt::FormatOrPlain(g.MsgTemp, sizeof g.MsgTemp, GetStringText(kOpenFailed), g.statics.DosErrno,
                      g.FileNameText);
    g.StepRec = 0;
    ReplyError(h);
    return false;
  }
  return true;
}

// One step of pass s = StepRec of the current test; returns the pass score once the
// pass is over.
uint64_t RunVFileAccess(MSG_HANDLER& h, uint32_t records, uint16_t length, uint32_t units) {
  StreamData& g = Globals();
  const int16_t s = g.StepRec;
  const int b = g.CurrentTestNr + 5 * s;
  switch (g.Step) {
    case 0:
      g.ForceAbort = 0;
      // Before the dialog the repetition count is not known yet: the pass name alone.
      if (g.PromptForParams) Reply(h, MSG_STATUS, GetStringText(g.Exported.TOCRec[b + 1].NameStr));
      else ReplyStatus(h, b + 1, 1);
      std::memset(g.MessageField, ' ', 40);
      g.MessageField[40] = 0;
      SetText(g.FileNameText, kScratchName);
      g.Step = 1;
      break;
    case 1:
      Reply(h, MSG_CRIT_ERR_WANTED);
      g.Step = 2;
      break;
    case 2:
      // A restarted pass gives its earlier block back before it asks again.
      if (!g.ReadBuffer.IsNull()) {
        GiveBack(h, g.ReadBuffer);
        break;
      }
      g.MemReqBufferNr = 1;
      Reply(h, MSG_GET_MEMORY, "1024");
      g.Step = 3;
      break;
    case 3:
      if (!g.WriteBuffer.IsNull()) {
        GiveBack(h, g.WriteBuffer);
        break;
      }
      g.MemReqBufferNr = 2;
      Reply(h, MSG_GET_MEMORY, "8192");
      g.Step = 4;
      break;
    case 4:
      g.CurrentRep = 1;
      std::fill(std::begin(g.DiskResults), std::end(g.DiskResults), 0);
      std::fill(std::begin(g.DiskTicks), std::end(g.DiskTicks), 0);
      if (g.ReadBuffer.IsNull() || g.WriteBuffer.IsNull()) {
        // No timing runs without both buffers: the test ends as a cancel does.
        g.StepRec = 0;
        g.Step = 1;
        Reply(h, MSG_FORCE_CANCEL);
      } else if (g.PromptForParams) {
        ReplyPointer(h, MSG_DIALOG, DataSegment<StreamData>::Far(&g.dbi));
        if (g.ForceAbort) g.PromptForParams = 0;
        g.Step = 5;
      } else if (g.ForceAbort) {
        g.StepRec = 0;
        g.Step = 1;
        Reply(h, MSG_FORCE_CANCEL);
      } else {
        Reply(h, MSG_NULL);
        g.Step = 5;
      }
      break;
    case 5:
      if (!g.ParamsOK) {
        Reply(h, MSG_NULL);
        g.Step = 4;
        break;
      }
      g.PromptForParams = 0;
      ReplyStatus(h, b + 1, g.CurrentRep);
      g.Step = 6;
      break;
    case 6:
      if (!PrepareFile(h, units)) break;
      g.TestResult = TestSeqRead(g.Stream, g.ReadBuffer, length, records, kRecordsPerPass, kMinimumTicks);
      ReplyItem(h, MSG_INTERIM_RESULT, b + 2, g.TestResult);
      g.DiskResults[1] += g.TestResult;
      g.DiskTicks[1] += uint32_t(ModuleStatics().TimingTicks);
      g.Step = 7;
      break;
    case 7:
      g.DBuff.FillBuffer();
      g.TestResult = TestSeqWrite(g.Stream, g.DBuff, length, records, kRecordsPerPass, kMinimumTicks);
      ReplyItem(h, MSG_INTERIM_RESULT, b + 3, g.TestResult);
      g.DiskResults[0] += g.TestResult;
      g.DiskTicks[0] += uint32_t(ModuleStatics().TimingTicks);
      g.Step = 8;
      break;
    case 8:
      g.TestResult = TestRandRead(g.Stream, g.ReadBuffer, length, records, kRecordsPerPass, kMinimumTicks);
      ReplyItem(h, MSG_INTERIM_RESULT, b + 4, g.TestResult);
      g.DiskResults[3] += g.TestResult;
      g.DiskTicks[3] += uint32_t(ModuleStatics().TimingTicks);
      g.Step = 9;
      break;
    case 9:
      g.DBuff.FillBuffer();
      g.TestResult = TestRandWrite(g.Stream, g.DBuff, length, records, kRecordsPerPass, kMinimumTicks);
      ReplyItem(h, MSG_INTERIM_RESULT, b + 5, g.TestResult);
      g.DiskResults[2] += g.TestResult;
      g.DiskTicks[2] += uint32_t(ModuleStatics().TimingTicks);
      g.Step = 10;
      break;
    case 10:
      CloseStream();
      if (g.CurrentRep < g.Params.Reps) {
        ++g.CurrentRep;
        g.Step = 5;
      } else {
        g.Step = 11;
      }
      Reply(h, MSG_NULL);
      break;
    case 11:
      ReplyAverage(h, b + 2, 1);
      g.Step = 12;
      break;
    case 12:
      ReplyAverage(h, b + 3, 0);
      g.Step = 13;
      break;
    case 13:
      ReplyAverage(h, b + 4, 3);
      g.Step = 14;
      break;
    case 14:
      ReplyAverage(h, b + 5, 2);
      g.Step = 15;
      break;
    case 15:
      GiveBack(h, g.WriteBuffer);
      g.Step = 16;
      break;
    case 16:
      GiveBack(h, g.ReadBuffer);
      g.Step = 17;
      break;
    default:
      Reply(h, MSG_NULL);
      g.Step = 0;
      ++g.StepRec;
      return PassScoreOf(g.DiskResults, g.Params.Reps);
  }
  return g.PassScore[s];
}

void ReplyDone(MSG_HANDLER& h) {
  StreamData& g = Globals();
  g.StepRec = 0;
  g.Step = 0;
  Reply(h, MSG_DONE);
}

void FirstCall(StreamData& g) {
  MSG_HANDLER& h = g.MsgHandler;
  h.SetProcessFunct(MSG_RUN_TEST, RunTest);
  h.SetProcessFunct(MSG_SET_MEMORY, SetMemory);
  h.SetProcessFunct(MSG_CANCEL_TEST, CancelTest);
  h.SetProcessFunct(MSG_SET_CRIT_ERR, SetCritErr);
  h.SetProcessFunct(MSG_VERIFY_PARAMS, VerifyParams);
  h.SetProcessFunct(MSG_END_OF_GROUP, EndOfGroup);
  h.SetProcessFunct(MSG_STRINGS, ILS_SetStringInit);
  g.PromptForParams = 1;
  g.Params.Drive = 'C';
  g.Params.Reps = kDefaultReps;
  g.statics.rng.INIT(1);
  g.FileCreated = 0;
}

}  // namespace


StreamStatics& ModuleStatics() { return Globals().statics; }

void ProcessMessage(FarPtr in, FarPtr reply_ptr) { DispatchModuleMessage<StreamData>(in, reply_ptr, FirstCall); }

void RunTest(MSG_HANDLER& h) {
  StreamData& g = Globals();
  if (!g.ils.ilsBaseInit) return ILS_BaseInit(h, kLanguageModule);
  const int16_t nr = FindTestNumber(h.MsgText(), kRecords, [&g](int16_t n) { return g.TestIds[n]; });
  if (nr == kRecords || g.Exported.TOCRec[nr].Kind != TOCRecord::kTest) return ReplyDone(h);
  g.CurrentTestNr = nr;
  if (g.StepRec >= kPasses + 1) return ReplyDone(h);
  if (g.StepRec == kPasses) {
    g.StepRec = kPasses + 1;
    return Reply(h, MSG_NULL);
  }
  const int test = nr / kRecordsPerTest;
  const uint16_t length = kRecordLengths[g.StepRec];
  const uint32_t units = kFileUnits[test];
  const int16_t pass = g.StepRec;
  g.PassScore[pass] = RunVFileAccess(h, units * kUnitBytes / length, length, units);
}

void SetMemory(MSG_HANDLER& h) {
  StreamData& g = Globals();
  if (g.MemReqBufferNr != 1 && g.MemReqBufferNr != 2) return;
  FarPtr& buffer = g.MemReqBufferNr == 1 ? g.ReadBuffer : g.WriteBuffer;
  buffer = FarPtr{};
  rt::Scan(h.MsgText(), "%p", &buffer);
  if (!buffer.IsNull()) return Reply(h, MSG_NULL);
  CopyString(g.MsgTemp, g.MemReqBufferNr == 1 ? kNoReadBuffer : kNoWriteBuffer, sizeof g.MsgTemp - 1);
  ReplyError(h);
}

void CancelTest(MSG_HANDLER& h) {
  StreamData& g = Globals();
  switch (g.CancelStep++) {
    case 0:
      return GiveBack(h, g.ReadBuffer);
    case 1:
      return GiveBack(h, g.WriteBuffer);
    case 2:
      if (g.FileCreated == 1) {
        CloseStream();
        dos_file::Delete(g.filename);
        g.FileCreated = 0;
      }
      return Reply(h, MSG_STATUS);
    case 3:
      return Reply(h, MSG_STATUS, GetStringText(kCancelling));
    case 4:
      rt::Delay(2000);
      return Reply(h, MSG_STATUS);
    default:
      g.Step = 0;
      g.StepRec = 0;
      g.CancelStep = 0;
      return Reply(h, MSG_DONE);
  }
}

void SetCritErr(MSG_HANDLER& h) {
  StreamData& g = Globals();
  g.CRITERR = FarPtr{};
  rt::Scan(h.MsgText(), "%p", &g.CRITERR);
  Reply(h, MSG_NULL);
}

void EndOfGroup(MSG_HANDLER& h) {
  StreamData& g = Globals();
  if (g.FileCreated) {
    CloseStream();
    dos_file::Delete(g.filename);
    g.FileCreated = 0;
    g.FirstTime = 1;
  }
  Reply(h, MSG_NULL);
}

void ILS_SetStringInit(MSG_HANDLER& h) {
  StreamData& g = Globals();
  const StringCopy copies[] = {
      {g.Repetitions, 40, kRepetitionsLabel}, {g.Ok, 6, 6},           {g.Cancel, 20, 7},
      {g.StreamTitle, 40, kDialogTitle}, {g.DriveLetter, 40, kDriveLetterLabel},
  };
  vt::ILS_SetStringInit(h, copies);
}

}  // namespace vt::stream
