#pragma once
#include <cstdio>
#include <string>

#include "shell/shell.h"

namespace vt {

// The shell's display on a terminal or a log: a live status line (rewritten in place
// on a terminal), results as they arrive, message boxes and module faults.
class ConsoleView : public ShellView {
 public:
  explicit ConsoleView(bool terminal) : terminal_(terminal) {}
  void Status(const std::string& text) override;
  void Result(const ResultItem& item, uint32_t value, bool interim) override;
  void MessageBox(bool error, const std::string& text) override;
  void Fault(const std::string& text) override;
  void Line(const std::string& text);

 private:
  void ClearStatus();
  bool terminal_;
  bool status_shown_ = false;
  std::string last_status_;
};

}  // namespace vt
