#pragma once
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "shell/run/shell_policy.h"

namespace vt {

// A script for tests: dialog answers in order (the last one repeats; none cancels),
// a fixed answer to error boxes, the loans to refuse and the request before which the
// user cancels. Spawn failures come from the machine profile's "spawn" fault.
class ScriptedPolicy : public ShellPolicy {
 public:
  static constexpr size_t kMaxDialogs = 200;
  std::vector<std::vector<std::string>> dialog_answers;
  bool cancel_on_error = true;
  std::vector<int> refused_loans;
  int cancel_before_request = 0;  // 0: never
  std::vector<DialogRequest> dialogs_seen;
  std::vector<std::string> errors_seen;

  std::optional<std::vector<std::string>> EditDialog(const DialogRequest& request) override {
    dialogs_seen.push_back(request);
    // A dialog refused this often will be refused for ever: cancel instead of looping.
    if (dialog_answers.empty() || dialogs_seen.size() > kMaxDialogs) return std::nullopt;
    const size_t i = std::min(dialogs_seen.size(), dialog_answers.size()) - 1;
    return dialog_answers[i];
  }
  bool CancelOnError(const std::string& text) override {
    errors_seen.push_back(text);
    return cancel_on_error;
  }
  bool RefuseLoan(int n) override {
    for (int r : refused_loans)
      if (r == n) return true;
    return false;
  }
  bool CancelBeforeRequest(int n) override { return cancel_before_request != 0 && n == cancel_before_request; }
};

}  // namespace vt
