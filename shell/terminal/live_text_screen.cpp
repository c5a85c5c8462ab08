#include "shell/terminal/live_text_screen.h"

#include "platform/devices/video_mode.h"
#include "platform/devices/video_system.h"

namespace vt {

LiveTextScreen::LiveTextScreen(Machine& machine, ShellView& display, bool enabled)
    : machine_(machine), display_(display), enabled_(enabled && TextScreenView::CanShow()) {
  if (enabled_) machine_.video().SetModeListener([this](const VideoAdapter& a) { ModeSet(a); });
}

LiveTextScreen::~LiveTextScreen() {
  if (enabled_) machine_.video().SetModeListener(nullptr);
  view_.Stop();
}

void LiveTextScreen::ModeSet(const VideoAdapter& adapter) {
  const VideoMode* mode = FindVideoMode(adapter.mode());
  if (!mode || !mode->text || view_.running()) return;
  view_.Start([this] {
    TextSnapshot s;
    machine_.video().SnapshotText(&s);
    return s;
  });
}

// A box or a fault belongs on the shell's own display.
void LiveTextScreen::MessageBox(bool error, const std::string& text) {
  view_.Stop();
  display_.MessageBox(error, text);
}

void LiveTextScreen::Fault(const std::string& text) {
  view_.Stop();
  display_.Fault(text);
}

void LiveTextScreen::RestoreScreen() {
  view_.Stop();
  display_.RestoreScreen();
}

}  // namespace vt
