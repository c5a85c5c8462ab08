#include "platform/devices/video_adapter.h"

#include <cstring>

namespace vt {
namespace {

// Frames of the colour side (60 Hz, 525 lines) and the monochrome side (50 Hz, 370
// lines), in PIT counts.
constexpr uint64_t kColourFrame = 1193182 / 60, kColourLines = 525;
constexpr uint64_t kMonoFrame = 1193182 / 50, kMonoLines = 370;
constexpr uint64_t kRetraceLines = 20;

// Offsets into a side's port block.
constexpr uint16_t kCrtcOffset = 0x04, kStatusOffset = 0x0A;

// The 16 colours of a colour text screen (RGBI, with dark yellow shown as brown).
constexpr uint8_t kRgbi[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},   {170, 0, 0},     {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};

}  // namespace

VideoAdapter::VideoAdapter(AdapterKind kind, MonitorKind monitor, bool monochrome_side, bool crtc_all_readable,
                           MachineMemory& memory, const MachineClock& clock)
    : memory_(memory),
      clock_(clock),
      kind_(kind),
      monitor_(monitor),
      monochrome_side_(monochrome_side),
      crtc_(crtc_all_readable),
      text_(memory, monochrome_side ? 0xB0000 : 0xB8000, 0x8000) {}

void VideoAdapter::Attach(IoBus& io, MemoryBus& bus, const VideoPorts& ports, bool) {
  const PortBlock& side = monochrome_side_ ? ports.monochrome : ports.colour;
  crtc_.Attach(io, side, kCrtcOffset);
  crtc_port_ = side.at(kCrtcOffset);
  io.Claim(side, kStatusOffset, kStatusOffset, [this](uint16_t) { return Status(); }, [](uint16_t, uint8_t) {});
  bus.Map(text_.base(), text_.base() + text_.size(), &text_);
}

void VideoAdapter::SetMode(const VideoMode& mode, bool clear) {
  if (clear && mode.text) {
    uint8_t* cells = text_.bytes();
    for (uint32_t i = 0; i < text_.size(); i += 2) {
      cells[i] = 0x20;
      cells[i + 1] = 0x07;
    }
  }
  crtc_.Set(Crtc::kStartHigh, 0);
  crtc_.Set(Crtc::kStartLow, 0);
  crtc_.Set(Crtc::kCursorHigh, 0);
  crtc_.Set(Crtc::kCursorLow, 0);
  const int h = mode.text ? CellHeight() : mode.char_height;
  SetCursorShape(uint8_t(h - 2), uint8_t(h - 1));
  mode_ = mode.number;
}

void VideoAdapter::SetCursorShape(uint8_t start, uint8_t end) {
  crtc_.Set(Crtc::kCursorStart, start);
  crtc_.Set(Crtc::kCursorEnd, end);
}

uint64_t VideoAdapter::BeamPosition(uint64_t frame) { return (clock_.PitCounts() + ++status_reads_) % frame; }

uint8_t VideoAdapter::Status() {
  const uint64_t frame = monochrome_side_ ? kMonoFrame : kColourFrame;
  const uint64_t lines = monochrome_side_ ? kMonoLines : kColourLines;
  const uint64_t line = frame / lines;
  const uint64_t pos = BeamPosition(frame);
  const bool retrace = pos >= frame - kRetraceLines * line;
  const bool blank = retrace || pos % line >= line * 4 / 5;
  if (monochrome_side_) return uint8_t(0xF0 | (blank ? 0x01 : 0) | (blank ? 0 : 0x08));
  return uint8_t((blank ? 0x01 : 0) | (retrace ? 0x08 : 0));
}

void VideoAdapter::ColourRgb(uint8_t colour, uint8_t rgb[3]) const { std::memcpy(rgb, kRgbi[colour & 15], 3); }

void VideoAdapter::SnapshotText(TextSnapshot* out) const {
  const VideoMode* m = FindVideoMode(mode_);
  out->mode = mode_;
  out->text_mode = m && m->text;
  out->monochrome = monochrome_side_;
  out->blink_enabled = true;
  if (!out->text_mode) return;
  out->columns = m->columns;
  out->rows = m->rows;
  const uint32_t start = uint32_t(crtc_.StartAddress()) * 2 % text_.size();
  const uint32_t cells = uint32_t(m->columns) * m->rows;
  const uint8_t* mem = text_.bytes();
  for (uint32_t i = 0; i < cells; ++i) {
    const uint32_t at = (start + 2 * i) % text_.size();
    out->cells[i] = uint16_t(mem[at] | mem[at + 1] << 8);
  }
  const int cursor = int(crtc_.CursorAddress()) - int(crtc_.StartAddress());
  out->cursor_visible = crtc_.CursorVisible() && cursor >= 0 && cursor < int(cells);
  out->cursor_row = uint8_t(cursor >= 0 && cursor < int(cells) ? cursor / m->columns : 0);
  out->cursor_column = uint8_t(cursor >= 0 && cursor < int(cells) ? cursor % m->columns : 0);
}

ScreenImage VideoAdapter::Render() const {
  ScreenImage image;
  const VideoMode* m = FindVideoMode(mode_);
  if (!m) return image;
  if (m->text) {
    RenderText(&image);
  } else {
    image.width = m->width;
    image.height = m->height;
    image.rgb.assign(size_t(image.width) * image.height * 3, 0);
    RenderGraphics(&image);
  }
  return image;
}

void VideoAdapter::RenderText(ScreenImage* image) const {
  TextSnapshot snap;
  SnapshotText(&snap);
  const int cw = CellWidth(), ch = CellHeight();
  image->width = snap.columns * cw;
  image->height = snap.rows * ch;
  image->rgb.assign(size_t(image->width) * image->height * 3, 0);
  const uint8_t* font = FontFor(ch);
  for (int row = 0; row < snap.rows; ++row) {
    for (int col = 0; col < snap.columns; ++col) {
      const uint16_t cell = snap.cells[size_t(row) * snap.columns + col];
      const uint8_t c = uint8_t(cell), attr = uint8_t(cell >> 8);
      uint8_t fg[3], bg[3];
      if (monochrome_side_) {
        // Monochrome attributes: 00h, 08h, 80h, 88h blank; 70h reverse; bit 3 bright.
        const bool reverse = (attr & 0x77) == 0x70;
        const bool blank = (attr & 0x77) == 0;
        const uint8_t on = (attr & 0x08) ? 255 : 170;
        std::memset(fg, blank ? 0 : reverse ? 0 : on, 3);
        std::memset(bg, reverse ? 170 : 0, 3);
      } else {
        ColourRgb(attr & 15, fg);
        ColourRgb((attr >> 4) & 7, bg);
      }
      const bool underline = monochrome_side_ && (attr & 0x07) == 1;
      const bool cursor_here = snap.cursor_visible && snap.cursor_row == row && snap.cursor_column == col;
      for (int y = 0; y < ch; ++y) {
        uint8_t bits = font[c * ch + y];
        if (underline && y == ch - 1) bits = 0xFF;
        if (cursor_here && y >= ch - 2) bits = 0xFF;
        for (int x = 0; x < cw; ++x) {
          // The ninth column repeats the eighth for the line-drawing characters.
          const bool on = x < 8 ? (bits >> (7 - x)) & 1 : (c >= 0xC0 && c <= 0xDF && (bits & 1));
          uint8_t* px = &image->rgb[(size_t(row * ch + y) * image->width + col * cw + x) * 3];
          std::memcpy(px, on ? fg : bg, 3);
        }
      }
    }
  }
}

}  // namespace vt
