#include "modules/seeker/seekfns.h"

#include <cstring>

#include "framework/tick_timing.h"
#include "modules/seeker/sectio.h"
#include "modules/seeker/seeker_data.h"
#include "platform/runtime/format.h"
#include "platform/runtime/random.h"

namespace vt::seeker {
namespace {

constexpr uint16_t kSeekFailed = 0x4000;
constexpr uint16_t kAddressMarkNotFound = 0x020C, kCrcError = 0x1004;
constexpr uint16_t kGeneralFailure = 12;

// The position table in machine memory.
uint16_t* Table() {
  return reinterpret_cast<uint16_t*>(
      Machine::Current().memory().Span(Globals().RandBuffer, kOperations * sizeof(uint16_t)));
}

uint16_t RandomCylinder() { return uint16_t(int32_t(Globals().MaxCyl) * rt::rand() / 32768); }

// di.TotalSectors of 0 stands for 65536.
uint16_t RandomSector() {
  const uint16_t total = Globals().di.TotalSectors;
  const uint16_t r = uint16_t(rt::rand());
  return total == 0 ? r : uint16_t(r % total);
}

// The text of a critical-error code, copied out (the strings of module 3 displace the
// module's own in the string object); a code without an entry reads as general failure.
struct CritErrText {
  explicit CritErrText(uint16_t code) {
    CopyString(text, Globals().CritErrStrings[code < 16 ? code : kGeneralFailure], sizeof text - 1);
  }
  char text[80];
};

// The shell's critical-error record, when it reports an error.
CritErrRec* PendingCriticalError() {
  SeekerData& g = Globals();
  if (g.CRITERR.IsNull()) return nullptr;
  CritErrRec& rec = Machine::Current().memory().at<CritErrRec>(g.CRITERR);
  return rec.Flag ? &rec : nullptr;
}

// A seek failed with `e`: 7:25 with the critical error, else 7:23.
int32_t SeekFailure(uint16_t e) {
  SeekerData& g = Globals();
  if (CritErrRec* rec = PendingCriticalError()) {
    const CritErrText text(uint16_t(rec->Code));
    rt::FormatOrPlain(g.MsgTemp, sizeof g.MsgTemp, GetStringText(text::kCriticalError), rec->Code, text.text,
                      int16_t(g.Params.Disk));
    rec->Flag = 0;
  } else {
    rt::FormatOrPlain(g.MsgTemp, sizeof g.MsgTemp, GetStringText(text::kSeekError), int16_t(g.Params.Disk), e);
  }
  return kPassFailed;
}

int32_t Recoverable(uint16_t e) {
  SeekerData& g = Globals();
  rt::FormatOrPlain(g.MsgTemp, sizeof g.MsgTemp, GetStringText(text::kPositionReplaced), e);
  return kPassRepeat;
}

// The end of a timed pass: its value, with its ticks kept for the result's basis.
int32_t EndOfPass(int32_t start) {
  const int32_t end = ClockTicks();
  Globals().PassTicks = uint32_t(int64_t(end) - (end < start ? start - kTicksPerDay : start));
  return PassValue(start, end);
}

}  // namespace

int32_t PassValue(int32_t start, int32_t end) {
  if (end < start) start -= kTicksPerDay;
  const int64_t value = (int64_t(end) - start) * 10000 / 1820;
  return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

uint64_t AverageOf(uint64_t sum, int16_t reps) { return (sum * 100 / uint64_t(reps) + 5) / 100; }

int32_t fnBiosSeq() {
  SeekerData& g = Globals();
  const uint16_t drive = uint16_t(0x7F + g.Params.Disk);
  const FarPtr buffer = Far(g.ScratchBuffer);
  const int32_t start = ClockTicks();
  for (uint16_t i = 0; i < kOperations; ++i)
    if (const uint16_t e = seeksect(drive, 0, i & 1, 1, buffer)) return SeekFailure(e);
  return EndOfPass(start);
}

bool PrepareBiosRand() {
  SeekerData& g = Globals();
  g.SeekDrive = uint8_t(0x7F + g.Params.Disk);
  Regs r;
  r.ax = 0x0800;
  r.set_dl(g.SeekDrive);
  Machine::Current().Int(0x13, r);
  if (r.carry()) {
    rt::FormatOrPlain(g.MsgTemp, sizeof g.MsgTemp, GetStringText(text::kCannotReadDriveParameters), int16_t(g.Params.Disk));
    return false;
  }
  g.MaxCyl = uint16_t(r.ch() + ((r.cl() & 0xC0) << 2));
  rt::srand(1);
  uint16_t* table = Table();
  for (int i = 0; i < kOperations; ++i) {
    const uint16_t cylinder = RandomCylinder();
    std::memcpy(table + i, &cylinder, sizeof cylinder);
  }
  return true;
}

int32_t fnBiosRand() {
  SeekerData& g = Globals();
  uint16_t* table = Table();
  const uint16_t drive = g.SeekDrive;
  const FarPtr buffer = Far(g.ScratchBuffer);
  const int32_t start = ClockTicks();
  for (int i = 0; i < kOperations; ++i) {
    uint16_t cylinder;
    std::memcpy(&cylinder, table + i, sizeof cylinder);
    const uint16_t e = seeksect(drive, 0, cylinder, 1, buffer);
    if (e == 0) continue;
    if (e != kSeekFailed) return SeekFailure(e);
    cylinder = RandomCylinder();
    std::memcpy(table + i, &cylinder, sizeof cylinder);
    return Recoverable(e);
  }
  return EndOfPass(start);
}

void FillSectorTable() {
  rt::srand(1);
  uint16_t* table = Table();
  for (int i = 0; i < kOperations; ++i) {
    const uint16_t sector = RandomSector();
    std::memcpy(table + i, &sector, sizeof sector);
  }
}

int32_t fnDosAccess() {
  SeekerData& g = Globals();
  uint16_t* table = Table();
  const uint16_t letter = uint8_t(g.Params.Drive);
  const FarPtr buffer = g.ReadBuffer;
  const bool small = g.di.SectorBits == 16;
  const int32_t start = ClockTicks();
  for (int i = 0; i < kOperations; ++i) {
    uint16_t sector;
    std::memcpy(&sector, table + i, sizeof sector);
    const uint16_t e = small ? readsect(letter, sector, 1, buffer) : readsect32(letter, sector, 1, buffer);
    if (e == 0) continue;
    g.DiskErrorNr = e;
    if (e == kAddressMarkNotFound || e == kCrcError) {
      const uint16_t replacement = RandomSector();
      std::memcpy(table + i, &replacement, sizeof replacement);
      return Recoverable(e);
    }
    if (CritErrRec* rec = PendingCriticalError()) {
      const CritErrText text(uint16_t(rec->Code));
      rt::FormatOrPlain(g.MsgTemp, sizeof g.MsgTemp, GetStringText(text::kReadError), rec->Code, text.text, int16_t(letter),
                        sector);
      rec->Flag = 0;
      return kPassCritical;
    }
    const CritErrText text(e & 0xFF);
    rt::FormatOrPlain(g.MsgTemp, sizeof g.MsgTemp, GetStringText(text::kReadError), e, text.text, int16_t(letter), sector);
    return kPassFailed;
  }
  return EndOfPass(start);
}

}  // namespace vt::seeker
