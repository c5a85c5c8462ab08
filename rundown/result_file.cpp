/*
 * Picks the next result file's name and writes that file through DOS calls, with names and data
 * passed as far pointers into the data segment. NextFileName must run before WriteResultFile, and
 * the time must already stand in BoxRight.
 */
#include "rundown/result_file.h"

#include "framework/data_segment.h"
#include "platform/machine.h"
#include "rundown/rundown_data.h"

namespace vt::rundown {
namespace {

constexpr int kLines = 365;

RundownData& D() { return DataSegment<RundownData>::Get(); }

bool Dos(Regs& r) {
  Machine::Current().Int(0x21, r);
  return !r.carry();
}

bool Write(uint16_t handle, const char* data, uint16_t length) {
  const FarPtr p = DataSegment<RundownData>::Far(data);
  Regs r;
  r.ax = 0x4000;
  r.bx = handle;
  r.cx = length;
  r.ds = p.seg;
  r.dx = p.off;
  return Dos(r) && r.ax == length;
}

bool Close(uint16_t handle) {
  Regs r;
  r.ax = 0x3E00;
  r.bx = handle;
  return Dos(r);
}

}  // namespace

void NextFileName() {
  RundownData& d = D();
  // The number is tested before use, so it rests at 4 after the third file.
  if (d.FileNumber > 3) d.FileNumber = 1;
  d.FileName[9] = char('0' + d.FileNumber / 10);
  d.FileName[10] = char('0' + d.FileNumber % 10);
  ++d.FileNumber;
}

bool WriteResultFile() {
  RundownData& d = D();
  const FarPtr name = DataSegment<RundownData>::Far(d.FileName);
  Regs r;
  r.ax = 0x3C00;
  r.cx = 0;
  r.ds = name.seg;
  r.dx = name.off;
  if (!Dos(r)) return false;
  const uint16_t handle = r.ax;
  // Clears CX:DX, the seek offset; DX still holds the name's offset.
  r = Regs{};
  r.ax = 0x4200;
  r.bx = handle;
  bool ok = Dos(r);
  for (int line = 0; ok && line < kLines; ++line)
    ok = Write(handle, d.TitleTime, d.filemsgl) && Write(handle, d.BoxRight, d.TimeLength) && Write(handle, d.CrLf, 2);
  // Outside the loop's condition, so a failed write still releases the handle.
  const bool closed = Close(handle);
  return ok && closed;
}

}  // namespace vt::rundown
