#pragma once
#include <string>

#include "platform/devices/video_adapter.h"
#include "platform/machine.h"
#include "platform/screen/text_screen_view.h"
#include "shell/run/shell.h"

namespace vt {

// The program's text screen, live in the terminal, while a module has the screen: from
// the module's setting of a text mode until the shell repaints its own display
// (MSG_RESTORE_SCREEN) or the test ends. Drawn by TextScreenView from snapshots on its
// own thread, so nothing is added to the module's timed work. A ShellView that passes
// everything on to the shell's own display.
class LiveTextScreen : public ShellView {
 public:
  // `enabled`: standard output is a terminal the view can draw on.
  LiveTextScreen(Machine& machine, ShellView& display, bool enabled);
  ~LiveTextScreen() override;
  LiveTextScreen(const LiveTextScreen&) = delete;
  LiveTextScreen& operator=(const LiveTextScreen&) = delete;

  // The test is over: the shell's display is back whatever the module did.
  void TestEnded() { view_.Stop(); }

  void Status(const std::string& text) override { display_.Status(text); }
  void Result(const ResultItem& item, uint64_t value, bool interim) override {
    display_.Result(item, value, interim);
  }
  void MessageBox(bool error, const std::string& text) override;
  void Fault(const std::string& text) override;
  void RestoreScreen() override;
  // The shell's live lines are drawn only while the module's text screen is not shown.
  void Idle() override {
    if (!view_.running()) display_.Idle();
  }

 private:
  void ModeSet(const VideoAdapter& adapter);

  Machine& machine_;
  ShellView& display_;
  bool enabled_;
  TextScreenView view_;
};

}  // namespace vt
