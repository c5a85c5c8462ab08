#include "shell/console_view.h"

#include "strings/code_page_437.h"

namespace vt {

void ConsoleView::ClearStatus() {
  if (terminal_ && status_shown_) std::fputs("\r\033[K", stdout);
  status_shown_ = false;
}

// Module texts are in the DOS screen's code page.
void ConsoleView::Status(const std::string& dos_text) {
  const std::string text = Cp437ToUtf8(dos_text);
  if (text == last_status_) return;
  last_status_ = text;
  if (terminal_) {
    ClearStatus();
    if (!text.empty()) {
      std::printf("  %.76s", text.c_str());
      status_shown_ = true;
    }
  } else if (!text.empty()) {
    std::printf("  ... %s\n", text.c_str());
  }
  std::fflush(stdout);
}

void ConsoleView::Result(const ResultItem& item, uint32_t value, bool interim) {
  ClearStatus();
  std::printf("  %s %-15s %-36.36s %12s %s\n", interim ? "  interim" : "result   ", item.id.c_str(),
              item.name.c_str(), ResultStore::PlainValue(value, item.divisor).c_str(), item.unit.c_str());
  std::fflush(stdout);
}

void ConsoleView::MessageBox(bool error, const std::string& text) {
  ClearStatus();
  // Lines after the first are indented under the box's first line.
  std::string shown;
  for (char c : Cp437ToUtf8(text)) shown += c == '\n' ? std::string("\n    ") : std::string(1, c);
  std::printf("  %s: %s\n", error ? "Error" : "Warning", shown.c_str());
  std::fflush(stdout);
}

void ConsoleView::Fault(const std::string& text) {
  ClearStatus();
  std::printf("  module fault: %s\n", text.c_str());
  std::fflush(stdout);
}

void ConsoleView::Line(const std::string& text) {
  ClearStatus();
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

}  // namespace vt
