// DOS console output: 02h (character), 09h (print "$"-terminated string), 30h (version).
// Characters go to the screen through the video BIOS teletype; in a text mode they are
// also echoed to the host's standard output, which stands in for the screen there
// unless the live terminal view shows the screen itself.
#include <cstdio>
#include <cstring>

#include "platform/bios/bios_video.h"
#include "platform/devices/video_mode.h"
#include "platform/devices/video_system.h"
#include "platform/dos/dos_kernel.h"
#include "platform/machine.h"
#include "platform/screen/text_screen_view.h"

namespace vt {
namespace {

// The colour DOS gives the teletype in graphics modes.
constexpr uint8_t kConsoleColour = 0x07;

bool EchoToHost(Machine& m) {
  const VideoMode* mode = FindVideoMode(m.video().active().mode());
  return (!mode || mode->text) && !TextScreenView::ShowingScreen();
}

void ConsoleOut(Machine& m, uint8_t c) {
  bios_video::Teletype(m, c, kConsoleColour);
  if (EchoToHost(m)) std::fputc(c, stdout);
}

void PutChar(Machine& m, Regs& r) {
  ConsoleOut(m, r.dl());
  std::fflush(stdout);
  r.set_al(r.dl());
}

void PrintString(Machine& m, Regs& r) {
  const uint32_t start = m.memory().Linear(FarPtr{r.dx, r.ds});
  // At most one segment's worth; a missing "$" ends at the segment's end.
  for (uint32_t i = 0; i < 0x10000; ++i) {
    const char c = m.memory().Read<char>(start + i);
    if (c == '$') break;
    ConsoleOut(m, uint8_t(c));
  }
  std::fflush(stdout);
  r.set_al('$');
}

void Version(Machine& m, Regs& r) {
  r.set_al(m.profile().dos_major);
  r.set_ah(m.profile().dos_minor);
  r.bx = 0;
  r.cx = 0;
}

}  // namespace

void InstallDosConsole(DosKernel& dos) {
  dos.Register(0x02, PutChar);
  dos.Register(0x09, PrintString);
  dos.Register(0x30, Version);
}

}  // namespace vt
