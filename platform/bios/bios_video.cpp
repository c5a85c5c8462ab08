#include "platform/bios/bios_video.h"

#include <cstring>

#include "platform/bios/bios_data_area.h"
#include "platform/devices/planar_memory.h"
#include "platform/devices/video_system.h"
#include "platform/machine.h"
#include "platform/memory/string_ops.h"
#include "platform/time/period_services.h"

namespace vt::bios_video {
namespace {

struct Screen {
  Machine& m;
  VideoAdapter& adapter;
  const VideoMode& mode;
};

uint8_t Byte(Machine& m, uint32_t at) { return m.memory().Read<uint8_t>(at); }
uint16_t Word(Machine& m, uint32_t at) { return m.memory().Read<uint16_t>(at); }
void PutByte(Machine& m, uint32_t at, uint8_t v) { m.memory().Write<uint8_t>(at, v); }
void PutWord(Machine& m, uint32_t at, uint16_t v) { m.memory().Write<uint16_t>(at, v); }

// The current mode on the active adapter; nullptr before the first mode set.
const VideoMode* CurrentMode(Machine& m) { return FindVideoMode(m.video().active().mode()); }

bool HasEgaBios(Machine& m) {
  auto planar = [](const VideoAdapter* a) {
    return a && (a->kind() == AdapterKind::kEga || a->kind() == AdapterKind::kVga);
  };
  return planar(&m.video().active()) || planar(m.video().inactive());
}

bool HasVgaBios(Machine& m) {
  return m.video().active().kind() == AdapterKind::kVga ||
         (m.video().inactive() && m.video().inactive()->kind() == AdapterKind::kVga);
}

uint8_t Pages(const VideoMode& mode, const VideoAdapter& a) {
  if (!mode.text) return 1;
  if (a.kind() == AdapterKind::kMda || a.kind() == AdapterKind::kHercules || a.kind() == AdapterKind::kHerculesPlus ||
      a.kind() == AdapterKind::kInColor)
    return 1;
  return mode.columns == 40 ? 8 : (a.kind() == AdapterKind::kCga ? 4 : 8);
}

uint16_t PageSize(const VideoMode& mode) { return mode.text ? (mode.columns == 40 ? 0x800 : 0x1000) : 0; }

void WriteCrtc(Machine& m, uint8_t index, uint8_t value) {
  const uint16_t base = Word(m, bda::kCrtcBase);
  m.io().Out(base, index);
  m.io().Out(uint16_t(base + 1), value);
}

// Moves the hardware cursor to the active page's cursor position.
void SyncCursor(Machine& m, const VideoMode& mode) {
  if (!mode.text) return;
  const uint8_t page = Byte(m, bda::kActivePage);
  const uint16_t pos = Word(m, bda::kCursorPositions + 2u * page);
  const uint16_t address =
      uint16_t(Word(m, bda::kVideoPageStart) / 2 + (pos >> 8) * mode.columns + (pos & 0xFF));
  WriteCrtc(m, Crtc::kCursorHigh, uint8_t(address >> 8));
  WriteCrtc(m, Crtc::kCursorLow, uint8_t(address));
}

uint16_t CursorOf(Machine& m, uint8_t page) { return Word(m, bda::kCursorPositions + 2u * (page & 7)); }
void SetCursorOf(Machine& m, const VideoMode& mode, uint8_t page, uint8_t row, uint8_t col) {
  PutWord(m, bda::kCursorPositions + 2u * (page & 7), uint16_t(row << 8 | col));
  if ((page & 7) == Byte(m, bda::kActivePage)) SyncCursor(m, mode);
}

uint8_t* Cell(Screen& s, uint8_t page, int row, int col) {
  const uint32_t at = (uint32_t(page) * PageSize(s.mode) + (uint32_t(row) * s.mode.columns + col) * 2) %
                      s.adapter.text().size();
  return s.adapter.text().bytes() + at;
}

// Draws one glyph into a planar mode; colour bit 7 combines with what is there (XOR).
void DrawGlyph(Screen& s, int row, int col, uint8_t ch, uint8_t colour) {
  PlanarMemory* planes = s.adapter.planes();
  if (!planes) return;
  const int h = s.mode.char_height;
  const uint8_t* glyph = FontFor(h) + ch * h;
  for (int y = 0; y < h; ++y) {
    const uint32_t at = uint32_t(row * h + y) * s.mode.bytes_per_line + uint32_t(col);
    if (at >= PlanarMemory::kPlaneSize) return;
    for (int p = 0; p < 4; ++p) {
      const uint8_t bits = (colour >> p & 1) ? glyph[y] : 0;
      uint8_t& b = planes->plane(p)[at];
      b = (colour & 0x80) ? uint8_t(b ^ bits) : bits;
    }
  }
}

void PutCharAt(Screen& s, uint8_t page, int row, int col, uint8_t ch, uint8_t attr, bool with_attr) {
  if (s.mode.text) {
    uint8_t* cell = Cell(s, page, row, col);
    cell[0] = ch;
    if (with_attr) cell[1] = attr;
  } else {
    DrawGlyph(s, row, col, ch, attr);
  }
}

// Period clock: the cells moved or blanked; on the CGA's 80-column text the BIOS waits
// for the vertical retrace to turn the picture off while it moves the screen (against
// snow): on average half a frame of 262 lines of 912 dots at 14.318 MHz, 8.344 ms.
[[gnu::noinline]] void ChargeScroll(Screen& s, uint64_t cells) {
  period_services::Charge(s.m, period_services::Service::kVideoScroll, cells);
  if (s.adapter.kind() == AdapterKind::kCga && s.mode.text && s.mode.columns == 80)
    s.m.ChargeNanoseconds(kCgaRetraceWaitNs);
}

// Scrolls the window (rows top..bottom, columns left..right) up (or down) by `lines`;
// 0 lines or more than the window clears it. Blank lines get `attr` (text) or colour
// `attr` (graphics).
void Scroll(Screen& s, uint8_t page, bool up, int lines, int top, int left, int bottom, int right, uint8_t attr) {
  const int max_row = s.mode.rows - 1, max_col = s.mode.columns - 1;
  if (bottom > max_row) bottom = max_row;
  if (right > max_col) right = max_col;
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1, width = right - left + 1;
  if (s.m.clock().IsPeriod()) ChargeScroll(s, uint64_t(height) * uint64_t(width));
  if (lines <= 0 || lines > height) lines = height;
  if (s.mode.text) {
    for (int i = 0; i < height - lines; ++i) {
      const int to = up ? top + i : bottom - i, from = up ? to + lines : to - lines;
      std::memmove(Cell(s, page, to, left), Cell(s, page, from, left), size_t(width) * 2);
    }
    for (int i = 0; i < lines; ++i) {
      uint8_t* cell = Cell(s, page, up ? bottom - i : top + i, left);
      for (int c = 0; c < width; ++c) cell[2 * c] = ' ', cell[2 * c + 1] = attr;
    }
    return;
  }
  PlanarMemory* planes = s.adapter.planes();
  if (!planes) return;
  const int h = s.mode.char_height;
  const uint32_t bpl = s.mode.bytes_per_line;
  for (int p = 0; p < 4; ++p) {
    uint8_t* plane = planes->plane(p);
    for (int i = 0; i < height - lines; ++i) {
      const int to = up ? top + i : bottom - i, from = up ? to + lines : to - lines;
      for (int y = 0; y < h; ++y)
        std::memmove(plane + uint32_t(to * h + y) * bpl + left, plane + uint32_t(from * h + y) * bpl + left, width);
    }
    const uint8_t fill = (attr >> p & 1) ? 0xFF : 0x00;
    for (int i = 0; i < lines; ++i) {
      const int row = up ? bottom - i : top + i;
      for (int y = 0; y < h; ++y) std::memset(plane + uint32_t(row * h + y) * bpl + left, fill, width);
    }
  }
}

// One character of teletype output on `page`; control characters move the cursor.
void TeletypeOn(Screen& s, uint8_t page, uint8_t ch, uint8_t attr, bool with_attr) {
  const uint16_t pos = CursorOf(s.m, page);
  int row = pos >> 8, col = pos & 0xFF;
  switch (ch) {
    case 0x07: return;
    case 0x08:
      if (col > 0) --col;
      break;
    case 0x0A: ++row; break;
    case 0x0D: col = 0; break;
    default:
      PutCharAt(s, page, row, col, ch, attr, with_attr);
      if (++col >= s.mode.columns) col = 0, ++row;
  }
  if (row >= s.mode.rows) {
    // The new bottom line takes the attribute of the cell the cursor is on (text), or
    // the background (graphics).
    row = s.mode.rows - 1;
    const uint8_t fill = s.mode.text ? Cell(s, page, row, col)[1] : 0;
    Scroll(s, page, true, 1, 0, 0, s.mode.rows - 1, s.mode.columns - 1, fill);
  }
  SetCursorOf(s.m, s.mode, page, uint8_t(row), uint8_t(col));
}

// Write string: teletype output of `count` characters (each followed by its attribute
// byte when `attributes`) from the cursor of `page`. In text modes runs of printable
// characters are stored straight into their row's cells and the cursor is written back
// once, where the teletype would leave it; control characters go through the teletype.
void WriteString(Screen& s, uint8_t page, FarPtr text, uint16_t count, bool attributes, uint8_t attr) {
  Machine& m = s.m;
  const unsigned step = attributes ? 2 : 1;
  uint8_t chunk[512];
  const uint16_t per_chunk = uint16_t(sizeof chunk / step);
  uint16_t pos = CursorOf(m, page);
  int row = pos >> 8, col = pos & 0xFF;
  for (uint16_t done = 0; done < count;) {
    const uint16_t n = std::min<uint16_t>(per_chunk, uint16_t(count - done));
    CopyToHost(m.bus(), text, chunk, uint32_t(n) * step);
    text = text + uint16_t(n * step);
    done = uint16_t(done + n);
    for (uint16_t i = 0; i < n;) {
      const uint8_t* in = chunk + size_t(i) * step;
      const uint8_t ch = in[0];
      if (!s.mode.text || ch == 0x07 || ch == 0x08 || ch == 0x0A || ch == 0x0D) {
        SetCursorOf(m, s.mode, page, uint8_t(row), uint8_t(col));
        TeletypeOn(s, page, ch, attributes ? in[1] : attr, true);
        pos = CursorOf(m, page);
        row = pos >> 8, col = pos & 0xFF;
        ++i;
        continue;
      }
      uint16_t run = 0;
      const uint16_t room = uint16_t(s.mode.columns - col);
      while (run < room && i + run < n) {
        const uint8_t c = chunk[size_t(i + run) * step];
        if (c == 0x07 || c == 0x08 || c == 0x0A || c == 0x0D) break;
        ++run;
      }
      uint8_t* cell = Cell(s, page, row, col);
      for (uint16_t k = 0; k < run; ++k) {
        cell[2 * k] = in[size_t(k) * step];
        cell[2 * k + 1] = attributes ? in[size_t(k) * step + 1] : attr;
      }
      i = uint16_t(i + run);
      col += run;
      if (col >= s.mode.columns) col = 0, ++row;
      if (row >= s.mode.rows) {
        row = s.mode.rows - 1;
        Scroll(s, page, true, 1, 0, 0, s.mode.rows - 1, s.mode.columns - 1, Cell(s, page, row, col)[1]);
      }
    }
  }
  SetCursorOf(m, s.mode, page, uint8_t(row), uint8_t(col));
}

void DoSetMode(Machine& m, uint8_t request) {
  const uint8_t number = request & 0x7F;
  const bool clear = !(request & 0x80);
  const VideoMode* mode = FindVideoMode(number);
  VideoSystem& video = m.video();
  if (!mode) return;
  if (!video.active().SupportsMode(number)) {
    if (!video.inactive() || !video.inactive()->SupportsMode(number)) return;
    video.SwapAdapters();
  }
  VideoAdapter& a = video.active();
  a.SetMode(*mode, clear);
  PutByte(m, bda::kVideoMode, number);
  PutWord(m, bda::kVideoColumns, mode->columns);
  PutWord(m, bda::kVideoPageSize, mode->text ? PageSize(*mode) : uint16_t(mode->bytes_per_line * mode->height));
  PutWord(m, bda::kVideoPageStart, 0);
  for (int p = 0; p < 8; ++p) PutWord(m, bda::kCursorPositions + 2u * p, 0);
  const int cell = mode->text ? a.CellHeight() : mode->char_height;
  PutWord(m, bda::kCursorShape, uint16_t((cell - 2) << 8 | (cell - 1)));
  PutByte(m, bda::kActivePage, 0);
  PutWord(m, bda::kCrtcBase, a.crtc_port());
  PutByte(m, bda::kModeControl, mode->text ? 0x29 : 0x1E);
  PutByte(m, bda::kVideoRows, uint8_t(mode->rows - 1));
  PutWord(m, bda::kCharHeight, uint16_t(cell));
  if (HasEgaBios(m)) {
    PutByte(m, bda::kEgaInfo, uint8_t((clear ? 0 : 0x80) | (a.monochrome_side() ? 0x02 : 0) | 0x60));
    PutByte(m, bda::kEgaSwitches, a.monochrome_side() ? 0x0B : 0x09);
  }
  // Equipment word bits 4-5: 11b monochrome, 10b colour.
  uint16_t equipment = Word(m, bda::kEquipment);
  equipment = uint16_t((equipment & ~0x0030) | (a.monochrome_side() ? 0x0030 : 0x0020));
  PutWord(m, bda::kEquipment, equipment);
  video.ModeSet();
}

void Int10(Regs& r) {
  Machine& m = Machine::Current();
  period_services::Charge(m, period_services::Service::kVideoCall);
  const uint8_t fn = r.ah();
  if (fn == 0x00) return DoSetMode(m, r.al());
  if (fn == 0x1A) {
    if (!HasVgaBios(m) || r.al() > 1) return;
    if (r.al() == 0) {
      r.set_bl(VideoSystem::CombinationCode(m.video().active()));
      r.set_bh(m.video().inactive() ? VideoSystem::CombinationCode(*m.video().inactive()) : 0);
    }
    r.set_al(0x1A);
    return;
  }
  if (fn == 0x12) {
    if (r.bl() != 0x10 || !HasEgaBios(m)) return;
    VideoAdapter& a = m.video().active();
    const VideoAdapter& ega = a.planes() ? a : *m.video().inactive();
    r.set_bh(ega.monochrome_side() ? 1 : 0);
    r.set_bl(3);  // 256 KiB
    r.set_ch(0);
    r.set_cl(ega.monochrome_side() ? 0x0B : ega.monitor() == MonitorKind::kColour ? 0x07 : 0x09);
    return;
  }
  const VideoMode* mode = CurrentMode(m);
  if (!mode) return;
  Screen s{m, m.video().active(), *mode};
  const uint8_t pages = Pages(*mode, s.adapter);
  switch (fn) {
    case 0x01:
      PutWord(m, bda::kCursorShape, uint16_t(r.ch() << 8 | r.cl()));
      WriteCrtc(m, Crtc::kCursorStart, r.ch());
      WriteCrtc(m, Crtc::kCursorEnd, r.cl());
      return;
    case 0x02:
      if (r.bh() < pages) SetCursorOf(m, *mode, r.bh(), r.dh(), r.dl());
      return;
    case 0x03: {
      const uint16_t pos = CursorOf(m, r.bh());
      r.set_dh(uint8_t(pos >> 8));
      r.set_dl(uint8_t(pos));
      r.cx = Word(m, bda::kCursorShape);
      return;
    }
    case 0x05: {
      if (r.al() >= pages) return;
      PutByte(m, bda::kActivePage, r.al());
      const uint16_t start = uint16_t(r.al() * PageSize(*mode));
      PutWord(m, bda::kVideoPageStart, start);
      WriteCrtc(m, Crtc::kStartHigh, uint8_t((start / 2) >> 8));
      WriteCrtc(m, Crtc::kStartLow, uint8_t(start / 2));
      SyncCursor(m, *mode);
      return;
    }
    case 0x06:
    case 0x07:
      return Scroll(s, Byte(m, bda::kActivePage), fn == 0x06, r.al(), r.ch(), r.cl(), r.dh(), r.dl(), r.bh());
    case 0x08: {
      if (!mode->text) return;
      const uint16_t pos = CursorOf(m, r.bh());
      const uint8_t* cell = Cell(s, r.bh() % pages, pos >> 8, pos & 0xFF);
      r.ax = uint16_t(cell[1] << 8 | cell[0]);
      return;
    }
    case 0x09:
    case 0x0A: {
      const uint8_t page = r.bh() % pages;
      const uint16_t pos = CursorOf(m, page);
      int row = pos >> 8, col = pos & 0xFF;
      period_services::Charge(m, period_services::Service::kVideoCharacter, r.cx);
      for (uint16_t i = 0; i < r.cx && row < mode->rows; ++i) {
        PutCharAt(s, page, row, col, r.al(), r.bl(), fn == 0x09 || !mode->text);
        if (++col >= mode->columns) col = 0, ++row;
      }
      return;
    }
    case 0x0E:
      period_services::Charge(m, period_services::Service::kVideoCharacter, 1);
      return TeletypeOn(s, Byte(m, bda::kActivePage), r.al(), r.bl(), false);
    case 0x0F:
      r.set_al(Byte(m, bda::kVideoMode));
      r.set_ah(uint8_t(Word(m, bda::kVideoColumns)));
      r.set_bh(Byte(m, bda::kActivePage));
      return;
    case 0x13: {
      if (r.al() > 3) return;
      const uint8_t page = r.bh() % pages;
      const uint16_t saved = CursorOf(m, page);
      period_services::Charge(m, period_services::Service::kVideoCharacter, r.cx);
      SetCursorOf(m, *mode, page, r.dh(), r.dl());
      WriteString(s, page, FarPtr{r.bp, r.es}, r.cx, r.al() & 2, r.bl());
      if (!(r.al() & 1)) SetCursorOf(m, *mode, page, uint8_t(saved >> 8), uint8_t(saved));
      return;
    }
    default:
      return;
  }
}

}  // namespace

void Install(Machine& machine) { machine.SetBuiltinHandler(0x10, Int10); }

void SetMode(Machine& machine, uint8_t mode) { DoSetMode(machine, mode); }

void Teletype(Machine& machine, uint8_t ch, uint8_t colour) {
  Regs r;
  r.set_ah(0x0E);
  r.set_al(ch);
  r.set_bl(colour);
  r.set_bh(machine.memory().Read<uint8_t>(bda::kActivePage));
  machine.Int(0x10, r);
}

}  // namespace vt::bios_video
