#include "platform/screen/text_screen_view.h"

#include <sys/ioctl.h>
#include <time.h>

#include <string>

#include "platform/host_thread.h"
#include "platform/screen/terminal_restore.h"
#include "platform/screen/text_screen_renderer.h"

namespace vt {
namespace {

// Alternate screen on, cursor hidden; and back.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

void WriteAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += size_t(n);
  }
}

void TerminalSize(int fd, int* rows, int* columns) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    *rows = size.ws_row;
    *columns = size.ws_col;
  } else {
    *rows = 25;
    *columns = 80;
  }
}

}  // namespace

bool TextScreenView::CanShow(int fd) { return isatty(fd) == 1; }

void TextScreenView::Start(SnapshotSource source, Options options) {
  if (running()) return;
  fd_ = options.fd;
  stop_ = false;
  terminal_restore::SetOutputReset(fd_, kLeave, kEnter);
  ++showing_;
  WriteAll(fd_, kEnter);
  thread_ = std::thread([this, source = std::move(source), options] {
    LeaveDescriptorTable({options.fd});
    Run(source, options);
  });
}

void TextScreenView::Stop() {
  if (!running()) return;
  stop_ = true;
  thread_.join();
  if (!terminal_restore::Restored()) WriteAll(fd_, kLeave);
  terminal_restore::ClearOutputReset();
  --showing_;
}

void TextScreenView::Run(SnapshotSource source, Options options) {
  TextScreenRenderer renderer;
  unsigned resumes = terminal_restore::Resumes();
  const long period_ns = 1'000'000'000L / (options.frames_per_second > 0 ? options.frames_per_second : 30);
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  bool last = false;
  while (!last) {
    last = stop_;  // one more frame after the stop, so the final screen is drawn
    if (terminal_restore::Restored()) return;
    // Stopped by the terminal and not yet back in the foreground: nothing is drawn;
    // back, the screen was cleared, so the next frame is a whole one.
    if (!terminal_restore::Suspended()) {
      if (const unsigned now = terminal_restore::Resumes(); now != resumes) {
        resumes = now;
        renderer = TextScreenRenderer();
      }
      int rows, columns;
      TerminalSize(options.fd, &rows, &columns);
      WriteAll(options.fd, renderer.Frame(source(), rows, columns));
    }
    if (last) break;
    next.tv_nsec += period_ns;
    if (next.tv_nsec >= 1'000'000'000L) {
      next.tv_nsec -= 1'000'000'000L;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
}

}  // namespace vt
