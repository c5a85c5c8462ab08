// The step machines of the three tests: one step per run request.
#include <cstring>

#include "framework/tick_timing.h"
#include "modules/seeker/seeker.h"
#include "modules/seeker/seeker_data.h"
#include "modules/seeker/seekfns.h"
#include "platform/runtime/format.h"

namespace vt::seeker {
namespace {

void BlankMessageField() {
  SeekerData& g = Globals();
  std::memset(g.MessageField, ' ', 40);
  g.MessageField[40] = 0;
}

void RequestPositionTable(MSG_HANDLER& h) {
  SeekerData& g = Globals();
  g.RandBuffer = FarPtr{};
  g.MemReqBufferNr = 1;
  Reply(h, MSG_GET_MEMORY, "500");
}

// Shows `dialog` when it is due; a run without its dialog has nothing to refuse.
void OfferDialog(MSG_HANDLER& h, int16_t due, DLG_HEADER& header, DLG_FIELD* fields) {
  SeekerData& g = Globals();
  g.CurrentRep = 1;
  g.TempResult = 0;
  g.TicksTimed = 0;
  if (!due) {
    g.ParamsOK = 1;
    return Reply(h, MSG_NULL);
  }
  g.dbi = DLG_BLOCK{Far(&header), 2, Far(fields)};
  ReplyPointer(h, MSG_DIALOG, Far(&g.dbi));
}

// The seek tests' drive check and dialog; false when the BIOS gives no parameters.
bool OfferBiosDialog(MSG_HANDLER& h) {
  SeekerData& g = Globals();
  g.MaxDrives = GetMaxDrives();
  if (g.MaxDrives == -1) {
    ReplyPointer(h, MSG_ERROR, GetStringAuto(text::kNoDiskParameters));
    return false;
  }
  OfferDialog(h, g.PromptForBiosParams, g.dlgHdr, g.dlgFld);
  return true;
}

void ReplyFailure(MSG_HANDLER& h, int16_t id) { ReplyPointer(h, id, Far(Globals().MsgTemp)); }

// A pass's value: added and reported, or its failure reported (the step stays).
bool TakePass(MSG_HANDLER& h, int32_t value) {
  SeekerData& g = Globals();
  g.Result = value;
  if (value == kPassRepeat) {
    ReplyFailure(h, MSG_WARNING);
    return false;
  }
  if (value < 0) {
    ReplyFailure(h, MSG_ERROR);
    return false;
  }
  g.TempResult += uint64_t(value);
  g.TicksTimed += g.PassTicks;
  ReplyValue(h, MSG_INTERIM_RESULT, uint64_t(value));
  return true;
}

// After a pass: the next repetition (back to `loop`), or the average.
void NextRepetition(MSG_HANDLER& h, int16_t loop) {
  SeekerData& g = Globals();
  if (g.CurrentRep < g.Params.Reps) {
    ++g.CurrentRep;
    g.Step = loop;
    return Reply(h, MSG_NULL);
  }
  g.TempResult = AverageOf(g.TempResult, g.Params.Reps);
  rt::NoteResultBasis(g.TestIds[g.CurrentTestNr], TickBasis(g.TicksTimed));
  ReplyValue(h, MSG_RESULT, g.TempResult);
  ++g.Step;
}

// A refused dialog: back to the dialog's step, which shows it again with the reason.
bool Refused(MSG_HANDLER& h, int16_t dialog_step) {
  SeekerData& g = Globals();
  if (g.ParamsOK) return false;
  g.Step = dialog_step;
  Reply(h, MSG_NULL);
  return true;
}

// A lent block the step needs went missing (the shell lent none): back to its request.
bool MissingBlock(MSG_HANDLER& h, FarPtr block, int16_t request_step) {
  if (!block.IsNull()) return false;
  Globals().Step = request_step;
  Reply(h, MSG_NULL);
  return true;
}

}  // namespace

void RunBiosSeekSeq(MSG_HANDLER& h) {
  SeekerData& g = Globals();
  switch (g.Step) {
    case 0:
      BlankMessageField();
      ReplyTestStatus(h);
      break;
    case 1: Reply(h, MSG_CRIT_ERR_WANTED); break;
    case 2:
      if (!OfferBiosDialog(h)) return;
      break;
    case 3:
      if (Refused(h, 2)) return;
      g.PromptForBiosParams = 0;
      ReplyPassStatus(h);
      break;
    case 4:
      if (!TakePass(h, fnBiosSeq())) return;
      break;
    case 5: return NextRepetition(h, 3);
    case 6: Reply(h, MSG_STATUS); break;
    default: return ReplyDone(h);
  }
  ++g.Step;
}

void RunBiosSeekRand(MSG_HANDLER& h) {
  SeekerData& g = Globals();
  switch (g.Step) {
    case 0:
      BlankMessageField();
      ReplyTestStatus(h);
      break;
    case 1: Reply(h, MSG_CRIT_ERR_WANTED); break;
    case 2: RequestPositionTable(h); break;
    case 3:
      if (!OfferBiosDialog(h)) return;
      break;
    case 4:
      if (Refused(h, 3)) return;
      g.PromptForBiosParams = 0;
      if (MissingBlock(h, g.RandBuffer, 2)) return;
      if (!PrepareBiosRand()) return ReplyFailure(h, MSG_ERROR);
      ReplyPassStatus(h);
      break;
    case 5:
      if (!TakePass(h, fnBiosRand())) return;
      break;
    case 6: return NextRepetition(h, 4);
    case 7: GiveBack(h, g.RandBuffer); break;
    case 8: Reply(h, MSG_STATUS); break;
    default: return ReplyDone(h);
  }
  ++g.Step;
}

void RunDosAccess(MSG_HANDLER& h) {
  SeekerData& g = Globals();
  switch (g.Step) {
    case 0: ReplyTestStatus(h); break;
    case 1: Reply(h, MSG_CRIT_ERR_WANTED); break;
    case 2:
      g.Params.Drive = 'C';
      g.Params.Reps = 3;
      BlankMessageField();
      RequestPositionTable(h);
      break;
    case 3: OfferDialog(h, g.PromptForDosParams, g.dlgHdr2, g.dlgFld2); break;
    case 4:
      if (Refused(h, 3)) return;
      if (MissingBlock(h, g.RandBuffer, 2)) return;
      if (GetDiskParams() == -1) return ReplyFailure(h, MSG_ERROR);
      FillSectorTable();
      g.ReadBuffer = FarPtr{};
      g.MemReqBufferNr = 2;
      rt::Format(g.szTemp, sizeof g.szTemp, "%lu", uint32_t(g.di.SectorSize >> 2));
      Reply(h, MSG_GET_MEMORY, g.szTemp);
      break;
    case 5:
      if (MissingBlock(h, g.ReadBuffer, 4)) return;
      g.PromptForDosParams = 0;
      ReplyPassStatus(h);
      break;
    case 6:
      if (!TakePass(h, fnDosAccess())) return;
      break;
    case 7: return NextRepetition(h, 5);
    case 8: GiveBack(h, g.ReadBuffer); break;
    case 9: GiveBack(h, g.RandBuffer); break;
    case 10: Reply(h, MSG_STATUS); break;
    default: return ReplyDone(h);
  }
  ++g.Step;
}

}  // namespace vt::seeker
