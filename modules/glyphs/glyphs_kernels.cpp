#include "modules/glyphs/glyphs_kernels.h"

#include <cstring>
#include <string>

#include "framework/tick_timing.h"
#include "modules/glyphs/glyphs_data.h"
#include "platform/devices/video_system.h"
#include "platform/runtime/format.h"
#include "strings/ilsmin.h"

namespace vt::glyphs {
namespace {

// The line each kernel writes (GLYPHS's texts 11 to 14).
constexpr uint32_t kBiosWriteLine = StringId(kLanguageModule, 11), k8BitCopyLine = StringId(kLanguageModule, 12),
                   k16BitCopyLine = StringId(kLanguageModule, 13), k32BitCopyLine = StringId(kLanguageModule, 14);

constexpr uint16_t kLineLength = 80;
constexpr uint16_t kBiosLines = 24;
constexpr uint16_t kBiosCharacters = kLineLength * kBiosLines;  // 1920
constexpr uint16_t kPageBytes = 4000;
constexpr uint16_t kPageParagraphs = kPageBytes / 16;
// The adapter has no such mode: one "%X", the mode.
constexpr uint32_t kNoSuchMode = StringId(kLanguageModule, 15);

Regs Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  return r;
}

uint8_t GetMode() {
  Regs r = Video(0x0F00);
  Machine::Current().Int(0x10, r);
  return r.al();
}

void SetMode(uint8_t mode) {
  Regs r = Video(mode);
  Machine::Current().Int(0x10, r);
}

// Column 1, row 1: the top left corner of page 0.
void CursorHome() {
  Regs r = Video(0x0200);
  Machine::Current().Int(0x10, r);
}

void BiosWrite(FarPtr text, uint8_t attribute, uint8_t row, uint8_t column) {
  Regs r = Video(0x1300, attribute, kBiosCharacters, uint16_t(row << 8 | column));
  r.es = text.seg;
  r.bp = text.off;
  Machine::Current().Int(0x10, r);
}

// The screen a kernel leaves is complete: a picture of it for whoever asked for one.
void ScreenComplete() {
  GlyphsData& g = Globals();
  Machine::Current().video().ScreenComplete(std::string(g.TestIds[g.CurrentTestNr]) + "-final");
}

FarPtr KernelBuffer() { return FarPtr{0, uint16_t(Globals().TextBuffer.seg + 1)}; }

uint16_t DisplayWord() {
  const FarPtr config = Globals().SysConfig;
  if (config.IsNull()) return 0;
  return Machine::Current().memory().at<uint16_t>(config + 4);
}

// The previous mode kept and the text mode set. False when the mode read back is not
// the one asked for: the adapter has no such mode (a BIOS leaves the old mode in place)
// and the reason is kept for the step machine.
bool EnterMode(uint8_t mode) {
  GlyphsData& g = Globals();
  g.OldMode = GetMode();
  SetMode(mode);
  if (GetMode() == mode) return true;
  rt::FormatOrPlain(g.AbsentReason, sizeof g.AbsentReason, GetStringText(kNoSuchMode), unsigned(mode));
  return false;
}

// A language text cut to 80 characters.
void CopyLine(char* dest, uint32_t id) {
  std::strncpy(dest, GetStringText(id), kLineLength);
  dest[kLineLength] = 0;
}

// The timed loop both kernels share: `write` once per pass until `ticks` have passed,
// MaxCount passes; then the value of `per_count` characters per pass, the finished
// screen handed on, and the old mode back.
template <class Write>
uint64_t TimedWrites(int16_t ticks, uint32_t per_count, Write&& write) {
  GlyphsData& g = Globals();
  const int16_t minimum = ScaledMinimum(ticks);
  g.MaxCount = 0;
  g.StartTicks = ClockTicks();
  do {
    write();
    ++g.MaxCount;
    g.StopTicks = ClockTicks();
  } while (CompareTicks(g.StartTicks, g.StopTicks, minimum) == 1);

  g.Duration = KernelDuration(g.StartTicks, g.StopTicks, ticks);
  const uint64_t value = KernelValue(g.MaxCount, per_count, g.Duration);
  ScreenComplete();
  SetMode(g.OldMode);
  return value;
}

}  // namespace

TextScreen ScreenFor(uint16_t display) {
  const GlyphsData& g = Globals();
  if (display == 5) return TextScreen{7, g.MonoBuffer};
  return TextScreen{3, g.ColorBuffer};
}

int32_t KernelDuration(int32_t start, int32_t stop, int16_t ticks) {
  const int64_t duration = (int64_t(stop) - start) * 10000 / (int64_t(ticks) * 10);
  return int32_t(duration);
}

uint64_t KernelValue(uint32_t count, uint32_t per_count, int32_t duration) {
  if (duration <= 0) return 0;
  return uint64_t(count) * per_count / uint64_t(duration);
}

void FillTextBuffer(FarPtr buffer, const char* text) {
  MachineMemory& mem = Machine::Current().memory();
  const size_t n = std::min<size_t>(std::strlen(text), kLineLength);
  for (uint16_t p = 0; p < 8; ++p) {
    uint8_t* page = mem.Span(buffer + uint16_t(p * kPageBytes), kPageBytes);
    const uint8_t attribute = uint8_t(p + 1);
    for (uint16_t c = 0; c < kLineLength; ++c) {
      page[2 * c] = c < n ? uint8_t(text[c]) : 0x20;
      page[2 * c + 1] = attribute;
    }
    for (uint16_t row = 1; row < 25; ++row) std::memcpy(page + row * 2 * kLineLength, page, 2 * kLineLength);
  }
}

uint64_t fnBiosWrite(int16_t flag, int16_t ticks) {
  GlyphsData& g = Globals();
  MachineMemory& mem = Machine::Current().memory();
  const FarPtr buffer = KernelBuffer();
  char line[kLineLength + 1];
  CopyLine(line, kBiosWriteLine);
  rt::Format(g.LineBuffer, sizeof g.LineBuffer, "%-80s", line);
  uint8_t* lines = mem.Span(buffer, kBiosCharacters);
  for (uint16_t i = 0; i < kBiosLines; ++i) std::memcpy(lines + i * kLineLength, g.LineBuffer, kLineLength);
  CursorHome();
  const uint8_t row = flag ? 24 : 0;
  const TextScreen screen = ScreenFor(DisplayWord());
  if (!EnterMode(screen.mode)) return 0;

  return TimedWrites(ticks, 19200, [&] { BiosWrite(buffer, BiosAttribute(g.MaxCount), row, 0); });
}

uint64_t fnDirectWrite(int16_t width, int16_t ticks) {
  GlyphsData& g = Globals();
  const FarPtr buffer = KernelBuffer();
  uint32_t text_id = k32BitCopyLine;
  void (*move)(FarPtr, FarPtr, uint16_t) = Move32;
  if (width == 8) {
    text_id = k8BitCopyLine;
    move = Move8;
  } else if (width == 16) {
    text_id = k16BitCopyLine;
    move = Move16;
  }
  char line[kLineLength + 1];
  CopyLine(line, text_id);
  FillTextBuffer(buffer, line);
  const TextScreen screen = ScreenFor(DisplayWord());
  if (!EnterMode(screen.mode)) return 0;
  CursorHome();

  const FarPtr display{0, screen.segment};
  return TimedWrites(ticks, 20000, [&] {
    const FarPtr page{0, uint16_t(buffer.seg + kPageParagraphs * (g.MaxCount & 7))};
    move(page, display, kPageBytes);
  });
}

}  // namespace vt::glyphs
