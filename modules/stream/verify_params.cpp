// The check of the dialog's values (message 17): the drive, its free space, the
// repetitions. It loads no reply; a refusal is the text in the dialog's message line.
#include <cstring>

#include "modules/stream/disk7x.h"
#include "modules/stream/disk7x_data.h"
#include "modules/stream/dos_file.h"
#include "platform/machine.h"
#include "platform/runtime/format.h"
#include "strings/locale.h"

namespace vt::stream {
namespace {

constexpr uint32_t kInvalidDrive = Str(160), kNoQuery = Str(161), kTooLittleSpace = Str(162),
                   kTooManyReps = Str(164);

struct DiskFree {
  bool ok;
  uint16_t sectors_per_cluster, free_clusters, bytes_per_sector;
};

DiskFree AskDiskFree(char letter) {
  Regs r;
  r.ax = 0x3600;
  r.set_dl(uint8_t(letter - 64));
  Machine::Current().Int(0x21, r);
  return DiskFree{r.ax != 0xFFFF, r.ax, r.bx, r.cx};
}

// The shell's critical-error flag, cleared once read.
bool TakeCriticalError() {
  StreamData& g = Globals();
  if (g.CRITERR.IsNull()) return false;
  CritErrRec& rec = Machine::Current().memory().at<CritErrRec>(g.CRITERR);
  if (!rec.Flag) return false;
  rec.Flag = 0;
  return true;
}

void Refuse(uint32_t id) {
  StreamData& g = Globals();
  CopyString(g.MessageField, id, 40);
  g.ParamsOK = 0;
}

void RefuseWithLetter(uint32_t id) {
  StreamData& g = Globals();
  rt::FormatOrPlain(g.MessageField, sizeof g.MessageField, GetStringText(id), g.Params.Drive);
  g.ParamsOK = 0;
}

}  // namespace

void VerifyParams(MSG_HANDLER&) {
  StreamData& g = Globals();
  g.ParamsOK = 1;
  g.Params.Drive = char(vt::toupper(uint8_t(g.Params.Drive)));
  const char letter = g.Params.Drive;
  // Only a letter names a drive ('@' would be DOS's current drive).
  const bool is_letter = letter >= 'A' && letter <= 'Z';
  const DiskFree first = is_letter ? AskDiskFree(letter) : DiskFree{false, 0, 0, 0};
  if (TakeCriticalError() || !first.ok) return Refuse(kInvalidDrive);

  g.FileNameText[0] = letter;
  // A scratch file left by an earlier run that was killed.
  if (dos_file::Delete(g.filename)) g.FileCreated = 0;

  const DiskFree space = AskDiskFree(letter);
  if (!space.ok || TakeCriticalError()) return RefuseWithLetter(kNoQuery);
  g.Exported.avail = uint32_t(space.free_clusters) * space.bytes_per_sector * space.sectors_per_cluster;
  if (g.Exported.avail <= kLeastFreeBytes) {
    g.ForceAbort = 1;
    return RefuseWithLetter(kTooLittleSpace);
  }
  if (g.Params.Reps > kMaxReps || g.Params.Reps < 1) Refuse(kTooManyReps);
}

}  // namespace vt::stream
