#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/devices/video_adapter.h"
#include "platform/profile/machine_profile.h"

namespace vt {

// The display adapters the profile puts in the machine: the active one, and an
// optional inactive second one on the other side. Ports and windows of an adapter
// that is not there stay unclaimed, so probing them finds nothing.
class VideoSystem {
 public:
  VideoSystem(const MachineProfile& profile, MachineMemory& memory, const MachineClock& clock);
  void Attach(IoBus& io, MemoryBus& bus, const VideoPorts& ports);

  VideoAdapter& active() { return *active_; }
  const VideoAdapter& active() const { return *active_; }
  VideoAdapter* inactive() { return inactive_.get(); }
  // The BIOS switches displays when a mode only the inactive adapter has is set.
  void SwapAdapters() {
    if (inactive_) std::swap(active_, inactive_);
  }

  // Display combination code of an adapter (INT 10h 1A00h): 1 MDA-compatible, 2 CGA,
  // 4 EGA colour, 5 EGA monochrome, 7 VGA monochrome, 8 VGA colour.
  static uint8_t CombinationCode(const VideoAdapter& adapter);

  // What the active adapter's text screen shows; thread-safe.
  void SnapshotText(TextSnapshot* out) const { active_->SnapshotText(out); }

  // Who wants to know when a program sets a video mode (the shell's live text view),
  // or nobody; told after the BIOS has set the mode.
  using ModeListener = std::function<void(const VideoAdapter& adapter)>;
  void SetModeListener(ModeListener listener) { mode_listener_ = std::move(listener); }
  void ModeSet() {
    if (mode_listener_) mode_listener_(*active_);
  }

  // Who wants a picture of each complete screen (the shell's --screens), or nobody.
  using ScreenSink = std::function<void(const VideoAdapter& adapter, const std::string& name)>;
  void SetScreenSink(ScreenSink sink) { sink_ = std::move(sink); }
  // A program's screen is complete (never called inside a timed loop): hands the active
  // adapter to the sink under `name`.
  void ScreenComplete(const std::string& name) {
    if (sink_) sink_(*active_, name);
  }

 private:
  std::unique_ptr<VideoAdapter> active_;
  std::unique_ptr<VideoAdapter> inactive_;
  ScreenSink sink_;
  ModeListener mode_listener_;
};

}  // namespace vt
