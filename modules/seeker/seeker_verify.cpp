// The check of the dialogs' values (message 17) and the choice of drive. A refusal
// is the text in the dialog's message line and ParamsOK 0; no reply of its own but 0.
#include "modules/seeker/sectio.h"
#include "modules/seeker/seeker.h"
#include "modules/seeker/seeker_data.h"
#include "platform/runtime/format.h"
#include "strings/locale.h"

namespace vt::seeker {
namespace {

constexpr uint16_t kInvalidDrive = 0xFFFF;

// INT 21h 36h (free disk space) for a drive letter.
Regs DiskFree(char letter) {
  Regs r;
  r.ax = 0x3600;
  r.set_dl(uint8_t(letter - 0x40));
  Machine::Current().Int(0x21, r);
  return r;
}

void Refuse(uint32_t id) {
  SeekerData& g = Globals();
  CopyString(g.MessageField, id, 40);
  g.ParamsOK = 0;
}

bool RepsInRange() {
  const int16_t reps = Globals().Params.Reps;
  return reps >= 1 && reps <= kMaxReps;
}

// The shell's critical-error flag, cleared once read.
bool TakeCriticalError() {
  SeekerData& g = Globals();
  if (g.CRITERR.IsNull()) return false;
  CritErrRec& rec = Machine::Current().memory().at<CritErrRec>(g.CRITERR);
  if (!rec.Flag) return false;
  rec.Flag = 0;
  return true;
}

void VerifyBiosParams() {
  SeekerData& g = Globals();
  if (g.Params.Disk > g.MaxDrives || g.Params.Disk < 1) {
    if (g.MaxDrives == 1) return Refuse(text::kOneHardDiskOnly);
    rt::FormatOrPlain(g.MessageField, sizeof g.MessageField, GetStringText(text::kChooseHardDisk), g.MaxDrives);
    g.ParamsOK = 0;
    return;
  }
  if (!RepsInRange()) Refuse(text::kChooseRepetitions);
}

void VerifyDosParams() {
  SeekerData& g = Globals();
  g.Params.Drive = char(vt::toupper(uint8_t(g.Params.Drive)));
  // Only a letter names a drive ('@' would be DOS's current drive).
  const bool letter = g.Params.Drive >= 'A' && g.Params.Drive <= 'Z';
  const bool invalid = !letter || DiskFree(g.Params.Drive).ax == kInvalidDrive;
  if (TakeCriticalError() || invalid) return Refuse(text::kNotADosDrive);
  if (!RepsInRange()) Refuse(text::kChooseRepetitions);
}

}  // namespace

void VerifyParams(MSG_HANDLER& h) {
  SeekerData& g = Globals();
  g.ParamsOK = 1;
  if (g.CurrentTestNr == 0 || g.CurrentTestNr == 1) VerifyBiosParams();
  else VerifyDosParams();
  Reply(h, MSG_NULL);
}

int16_t GetMaxDrives() {
  Regs r;
  r.ax = 0x0800;
  r.set_dl(0x80);
  Machine::Current().Int(0x13, r);
  if (r.carry()) return -1;
  return r.dl() == 0x80 ? 0 : r.dl();
}

int16_t GetDiskParams() {
  SeekerData& g = Globals();
  const Regs r = DiskFree(g.Params.Drive);
  if (r.ax == kInvalidDrive) {
    rt::FormatOrPlain(g.MsgTemp, sizeof g.MsgTemp, GetStringText(text::kCannotReadDriveParameters), int16_t(g.Params.Drive));
    return -1;
  }
  g.di.SectorSize = r.cx;
  g.di.TotalSectors = uint16_t(uint32_t(r.ax) * r.dx);
  g.di.SectorBits = sectbits(uint8_t(g.Params.Drive));
  return 0;
}

}  // namespace vt::seeker
