#include "modules/pixels/vfills.h"

#include <string>

#include "framework/tick_timing.h"
#include "modules/pixels/grfsave.h"
#include "modules/pixels/pixels_data.h"
#include "modules/pixels/pixels_scores.h"
#include "modules/pixels/vga_ports.h"
#include "platform/bios/bios_data_area.h"
#include "platform/devices/video_system.h"
#include "platform/memory/string_ops.h"
#include "platform/runtime/format.h"
#include "platform/runtime/result_note.h"

namespace vt::pixels {
namespace {

constexpr int16_t kWidth = 640;
// The adapter has no such mode: one "%X", the mode.
constexpr uint32_t kNoSuchMode = StringId(kLanguageModule, 19);
constexpr uint32_t kCopyingScreen = StringId(kLanguageModule, 15);
using SaveFn = int16_t(const FarPtr*, int16_t);
using RestoreFn = void(const FarPtr*, int16_t);

bool Mode12h() { return Machine::Current().memory().Read<uint8_t>(bda::kVideoMode) == 0x12; }

void Fill(uint8_t colour, unsigned width) {
  uint16_t di = 0;
  OutIndexed(kGraphics, kSetReset, colour);
  OutIndexed(kGraphics, kEnableSetReset, 0x0F);
  const uint32_t bytes = Mode12h() ? 38400 : 28000;
  OutIndexed(kGraphics, kBitMask, 0xFF);
  RepStos(Machine::Current().bus(), kVideoSegment, di, 0, bytes / width, width);
  OutIndexed(kGraphics, kEnableSetReset, 0x00);
}

void StripCopy(int16_t strip, unsigned width) {
  const uint16_t size = Mode12h() ? 9600 : 7000;
  OutIndexed(kGraphics, kMode, 0x01);
  uint16_t si = strip == 0 ? 0 : strip == 1 ? size : uint16_t(2 * size);
  uint16_t di = uint16_t(3 * size);
  RepMovs(Machine::Current().bus(), kVideoSegment, si, kVideoSegment, di, size / width, width);
  OutIndexed(kGraphics, kMode, 0x00);
}

void CursorTo(uint8_t column, uint8_t row) {
  Regs r;
  r.ax = 0x0200;
  r.bx = 0;
  r.dx = uint16_t(row << 8 | column);
  Machine::Current().Int(0x10, r);
}

// Through the standard output: the BIOS draws it in the graphics mode.
void Print(const char* text) {
  for (; *text; ++text) {
    Regs r;
    r.ax = 0x0200;
    r.dx = uint8_t(*text);
    Machine::Current().Int(0x21, r);
  }
}

// The screen of the running test is complete: a picture of it, if one is wanted.
void ScreenComplete(const char* stage) {
  const PixelsData& g = Globals();
  Machine::Current().video().ScreenComplete(std::string(g.TestIds[g.CurrentTestNr]) + "-" + stage);
}

// The common frame up to the timed loop: mode and height chosen, previous mode kept.
// False when the mode read back is not the one asked for: the adapter has no such mode
// (a BIOS leaves the old mode in place) and the reason is kept for the step machine.
bool EnterMode(int16_t* height) {
  PixelsData& g = Globals();
  g.DisplayMode = DisplayModeFor(g.isVGA);
  g.OldMode = GetMode();
  SetMode(g.DisplayMode);
  *height = ScreenHeightFor(g.isVGA);
  if (GetMode() == g.DisplayMode) return true;
  rt::FormatOrPlain(g.AbsentReason, sizeof g.AbsentReason, GetStringText(kNoSuchMode), unsigned(g.DisplayMode));
  return false;
}

// The timed loop: `unit` does one unit of work and counts it into MaxCount.
template <class Unit>
void TimedLoop(int16_t ticks, Unit&& unit) {
  PixelsData& g = Globals();
  const int16_t minimum = ScaledMinimum(ticks);
  g.MaxCount = 0;
  g.StartTicks = ClockTicks();
  do {
    unit();
    g.StopIt = ClockTicks();
  } while (CompareTicks(g.StartTicks, g.StopIt, minimum) == 1);
}

// A loop that ended within the same hundredth has no rate: its value is 0, and the
// result file says why.
void NoteIfNoDuration() {
  const PixelsData& g = Globals();
  if (g.Duration <= 0)
    rt::NoteResult(g.TestIds[g.CurrentTestNr], "the timed loop ended within one hundredth of a second; value 0");
}

uint64_t LeaveWithCopyValue(int16_t height) {
  PixelsData& g = Globals();
  ScreenComplete("final");
  g.Duration = CopyDuration(g.StopIt - g.StartTicks);
  NoteIfNoDuration();
  const uint64_t value = CopyValue(uint32_t(kWidth) * uint32_t(height), g.Duration, g.MaxCount);
  SetMode(g.OldMode);
  return value;
}

void MakePlaneSets(int16_t height) {
  PixelsData& g = Globals();
  InitScreenSave(kWidth, height);
  InitPlanePtrs(g.SetA, g.PlaneBuffer1);
  InitPlanePtrs(g.SetB, g.PlaneBuffer2);
  InitPlanePtrs(g.SetC, g.PlaneBuffer3);
}

}  // namespace

uint8_t DisplayModeFor(int16_t is_vga) { return is_vga == 1 ? 0x12 : is_vga == -1 ? 0x0F : 0x10; }
int16_t ScreenHeightFor(int16_t is_vga) { return is_vga == 1 ? 480 : 350; }

void Fill_Write0(uint8_t colour) { Fill(colour, 1); }
void Fill_Write0W(uint8_t colour) { Fill(colour, 2); }
void Fill_Write0D(uint8_t colour) { Fill(colour, 4); }
void Screen_To_Screen16(int16_t strip) { StripCopy(strip, 2); }
void Screen_To_Screen32(int16_t strip) { StripCopy(strip, 4); }

uint8_t GetMode() {
  Regs r;
  r.ax = 0x0F00;
  Machine::Current().Int(0x10, r);
  return r.al();
}

void SetMode(uint8_t mode) {
  Regs r;
  r.ax = mode;
  Machine::Current().Int(0x10, r);
}

uint64_t fnWrite0(int16_t width, int16_t ticks) {
  PixelsData& g = Globals();
  int16_t height;
  if (!EnterMode(&height)) return 0;
  void (*fill)(uint8_t) = width == 8 ? Fill_Write0 : width == 16 ? Fill_Write0W : Fill_Write0D;
  TimedLoop(ticks, [&] {
    fill(uint8_t(g.MaxCount % 16));
    g.MaxCount += 1;
  });
  ScreenComplete("final");
  g.Duration = FillDuration(g.StopIt - g.StartTicks, ticks);
  NoteIfNoDuration();
  const uint64_t value = FillValue(uint32_t(kWidth) * uint32_t(height), g.Duration, g.MaxCount);
  SetMode(g.OldMode);
  return value;
}

uint64_t fnMemScrBitBlt(int16_t width, int16_t ticks) {
  PixelsData& g = Globals();
  int16_t height;
  if (!EnterMode(&height)) return 0;
  SaveFn* save = width == 16 ? SaveScreen : SaveScreen32;
  RestoreFn* restore = width == 16 ? RestoreScreen : RestoreScreen32;
  MakePlaneSets(height);
  const struct {
    uint8_t colour;
    uint16_t text;
    FarPtr* set;
  } strips[3] = {{1, 16, g.SetA}, {4, 17, g.SetB}, {7, 18, g.SetC}};
  for (const auto& s : strips) {
    Fill_Write0W(s.colour);
    CursorTo(1, 1);
    for (int i = 0; i < 8; ++i) Print(GetStringText(StringId(kLanguageModule, s.text)));
    save(s.set, 0);
  }
  Fill_Write0W(1);
  CursorTo(1, 1);
  ScreenComplete("prepared");
  TimedLoop(ticks, [&] {
    for (int pass = 0; pass < 4; ++pass) {
      restore(g.SetA, 3);
      restore(g.SetB, 3);
      restore(g.SetC, 3);
    }
    g.MaxCount += 12;
  });
  return LeaveWithCopyValue(height);
}

uint64_t fnScrMemBitBlt(int16_t width, int16_t ticks) {
  PixelsData& g = Globals();
  int16_t height;
  if (!EnterMode(&height)) return 0;
  SaveFn* save = width == 16 ? SaveScreen : SaveScreen32;
  MakePlaneSets(height);
  Fill_Write0W(1);
  CursorTo(1, 1);
  Print(GetStringText(kCopyingScreen));
  ScreenComplete("prepared");
  const FarPtr* sets[3] = {g.SetA, g.SetB, g.SetC};
  TimedLoop(ticks, [&] {
    for (uint32_t j = 0; j < 12; ++j) save(sets[j % 3], int16_t((g.MaxCount + j) & 3));
    g.MaxCount += 12;
  });
  return LeaveWithCopyValue(height);
}

uint64_t fnScrScrBitBlt(int16_t width, int16_t ticks) {
  PixelsData& g = Globals();
  int16_t height;
  if (!EnterMode(&height)) return 0;
  SaveFn* save = width == 16 ? SaveScreen : SaveScreen32;
  RestoreFn* restore = width == 16 ? RestoreScreen : RestoreScreen32;
  void (*copy)(int16_t) = width == 16 ? Screen_To_Screen16 : Screen_To_Screen32;
  MakePlaneSets(height);
  Fill_Write0W(1);
  save(g.SetA, 0);
  Fill_Write0W(4);
  save(g.SetB, 0);
  Fill_Write0W(7);
  save(g.SetC, 0);
  restore(g.SetA, 0);
  restore(g.SetB, 1);
  restore(g.SetC, 2);
  ScreenComplete("prepared");
  TimedLoop(ticks, [&] {
    copy(int16_t(g.MaxCount % 3));
    g.MaxCount += 1;
  });
  return LeaveWithCopyValue(height);
}

}  // namespace vt::pixels
