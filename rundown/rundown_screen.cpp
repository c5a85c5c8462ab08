/*
 * Draws the screen by loading registers and raising BIOS and DOS interrupts on the current
 * machine. PrintAt joins SetCursor and Print for the box and the prompt, on the page held in
 * DisplayPage, which must be set first.
 */
#include "rundown/rundown_screen.h"

#include "framework/data_segment.h"
#include "platform/machine.h"
#include "rundown/rundown_data.h"

namespace vt::rundown {
namespace {

RundownData& D() { return DataSegment<RundownData>::Get(); }

void Video(Regs& r) { Machine::Current().Int(0x10, r); }

void PrintAt(uint8_t row, uint8_t column, const char* text) {
  SetCursor(D().DisplayPage, row, column);
  Print(text);
}

}  // namespace

uint8_t ActivePage() {
  Regs r;
  r.ax = 0x0F00;
  Video(r);
  return r.bh();
}

void ClearScreen() {
  Regs r;
  r.ax = 0x0600;
  r.bx = 0x0700;
  r.cx = 0x0000;
  // The window's last corner: 18h is row 24, 4Fh is column 79.
  r.dx = 0x184F;
  Video(r);
}

void SetCursor(uint8_t page, uint8_t row, uint8_t column) {
  Regs r;
  r.ax = 0x0200;
  r.set_bh(page);
  r.set_dh(row);
  r.set_dl(column);
  Video(r);
}

void Print(const char* text) {
  const FarPtr p = DataSegment<RundownData>::Far(text);
  Regs r;
  r.ax = 0x0900;
  r.ds = p.seg;
  r.dx = p.off;
  Machine::Current().Int(0x21, r);
}

void FillScreen() {
  ClearScreen();
  SetCursor(0, 0, 0);
  // The copies run on from the cursor: 40 characters before the "$" make 1920 cells, 24 of the 25
  // rows.
  for (int i = 0; i < 48; ++i) Print(D().Title);
}

void DrawBox() {
  RundownData& d = D();
  PrintAt(8, 21, d.Blanks);
  PrintAt(9, 21, d.BoxTop);
  PrintAt(10, 21, d.BoxLeft);
  PrintAt(10, 42, d.BoxRight);
  PrintAt(11, 21, d.BoxBot);
  PrintAt(12, 21, d.Blanks);
}

void ShowPrompt() { PrintAt(10, 24, D().Prompt); }

}  // namespace vt::rundown
