#pragma once
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "shell/run/shell.h"
#include "shell/texts/shell_texts.h"

namespace vt {

// The shell's display on a terminal or a log: a live status line (rewritten in place
// on a terminal) with the run's progress line under it, results as they arrive in
// their plain units, message boxes and module faults, all in the language's texts.
class ConsoleView : public ShellView {
 public:
  ConsoleView(bool terminal, const ShellTexts& texts) : terminal_(terminal), texts_(texts) {}
  void Status(const std::string& text) override;
  void Result(const ResultItem& item, uint64_t value, bool interim) override;
  void MessageBox(bool error, const std::string& text) override;
  void Fault(const std::string& text) override;
  // Between two module calls: the live lines are redrawn, a few times a second at most.
  void Idle() override;
  void Line(const std::string& text);
  // Takes the live lines off the screen before a prompt; the next redraw brings them back.
  void Suspend() { ClearLive(); }
  // The text of the progress line (empty function: none).
  void SetProgress(std::function<std::string()> progress) { progress_ = std::move(progress); }

 private:
  void ClearLive();
  void DrawLive();
  bool terminal_;
  const ShellTexts& texts_;
  bool live_shown_ = false;
  std::string status_;
  std::function<std::string()> progress_;
  std::chrono::steady_clock::time_point drawn_{};
};

}  // namespace vt
