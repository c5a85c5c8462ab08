#include "shell/terminal/console_view.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "platform/screen/code_page_437.h"
#include "shell/report/text_columns.h"
#include "shell/results/unit_conversion.h"
#include "shell/terminal/printable_text.h"

namespace vt {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(250);
constexpr size_t kLineWidth = 76;
constexpr size_t kIndent = 2;  // the live lines' indent

// The width of the terminal on standard output now (it may change as the run goes on).
size_t TerminalColumns() {
  winsize size {};
  return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

}  // namespace

// The cursor stays at the start of the status line; clearing to the end of the
// screen removes it and the progress line under it.
void ConsoleView::ClearLive() {
  if (terminal_ && live_shown_) std::fputs("\r\033[J", stdout);
  live_shown_ = false;
}

// Each live line stays short of the terminal's last column: a line that wrapped would
// take two rows, and the clearing from the cursor's row would leave the first.
void ConsoleView::DrawLive() {
  if (!terminal_) return;
  ClearLive();
  const std::string progress = progress_ ? progress_() : "";
  if (status_.empty() && progress.empty()) return;
  const size_t columns = TerminalColumns(), width = std::min(kLineWidth, columns > kIndent ? columns - kIndent - 1 : 0);
  std::printf("  %s", Cut(status_, width).c_str());
  if (!progress.empty()) std::printf("\n  %s\033[A\r", Cut(progress, width).c_str());
  live_shown_ = true;
  drawn_ = std::chrono::steady_clock::now();
  std::fflush(stdout);
}

void ConsoleView::Idle() {
  if (terminal_ && std::chrono::steady_clock::now() - drawn_ >= kRedrawInterval) DrawLive();
}

// Module texts are in the DOS screen's code page.
void ConsoleView::Status(const std::string& dos_text) {
  const std::string text = PrintableText(Cp437ToUtf8(dos_text));
  if (text == status_) return;
  status_ = text;
  if (terminal_) {
    DrawLive();
  } else if (!text.empty()) {
    std::printf("  ... %s\n", text.c_str());
    std::fflush(stdout);
  }
}

void ConsoleView::Result(const ResultItem& item, uint64_t value, bool interim) {
  ClearLive();
  const ReadableValue r = MakeReadable(value, item.unit_string, item.id, item.divisor, item.unit, texts_);
  const std::string label = texts_.Get(interim ? text::kInterim : text::kResult);
  std::printf("%s%s %s %s %12s %s\n", interim ? "    " : "  ", Column(Cut(label, 8), 8).c_str(), Column(ShortId(item.id), 9).c_str(),
              Column(Cut(PrintableText(item.name), 40), 40).c_str(), r.value.c_str(), PrintableText(r.unit).c_str());
  std::fflush(stdout);
  DrawLive();
}

// An error box goes to the error output, a warning stays with the run's lines.
void ConsoleView::MessageBox(bool error, const std::string& text) {
  ClearLive();
  // Lines after the first are indented under the box's first line.
  std::string shown;
  for (char c : PrintableText(Cp437ToUtf8(text), 0, true)) shown += c == '\n' ? std::string("\n    ") : std::string(1, c);
  std::fflush(stdout);
  std::fprintf(error ? stderr : stdout, "  %s: %s\n", texts_.Get(error ? text::kError : text::kWarning).c_str(),
               shown.c_str());
  std::fflush(error ? stderr : stdout);
}

void ConsoleView::Fault(const std::string& text) {
  ClearLive();
  std::printf("  %s\n", texts_.Say(text::kModuleFault, PrintableText(text, 0, true).c_str()).c_str());
  std::fflush(stdout);
  DrawLive();
}

void ConsoleView::Line(const std::string& text) {
  ClearLive();
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
  DrawLive();
}

}  // namespace vt
