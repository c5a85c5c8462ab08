#pragma once
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

#include "platform/devices/text_snapshot.h"

namespace vt {

// The live view of a text screen in the terminal. From a thread of its own, about
// `frames_per_second` times a second, it takes a snapshot from its source and draws
// what changed (TextScreenRenderer) on the terminal's alternate screen, so the
// program's own writes are never slowed by drawing. Stop (or the destructor) ends the
// thread and gives the terminal back as it was; so do Ctrl-C, a kill and a crash
// (terminal_restore).
//
//   TextScreenView view;
//   if (TextScreenView::CanShow()) view.Start([&] { return adapter.Snapshot(); });
//   ... the program runs ...
//   view.Stop();
class TextScreenView {
 public:
  using SnapshotSource = std::function<TextSnapshot()>;
  struct Options {
    int fd = STDOUT_FILENO;
    int frames_per_second = 30;
  };

  TextScreenView() = default;
  ~TextScreenView() { Stop(); }
  TextScreenView(const TextScreenView&) = delete;
  TextScreenView& operator=(const TextScreenView&) = delete;

  // True when fd is a terminal the view can draw on.
  static bool CanShow(int fd = STDOUT_FILENO);
  // True while a view of this process has the terminal (what else would write to it
  // keeps off).
  static bool ShowingScreen() { return showing_ > 0; }
  void Start(SnapshotSource source, Options options);
  void Start(SnapshotSource source) { Start(std::move(source), Options{}); }
  // Draws a last frame and restores the terminal; nothing when not started.
  void Stop();
  bool running() const { return thread_.joinable(); }

 private:
  void Run(SnapshotSource source, Options options);

  static inline std::atomic<int> showing_{0};
  std::thread thread_;
  std::atomic<bool> stop_{false};
  int fd_ = -1;
};

}  // namespace vt
