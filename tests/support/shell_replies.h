#pragma once
// What a module test reads back from the shell: the replies in its transcript, the
// results it took.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/run/shell.h"

namespace vt {

// The module's replies to MSG_RUN_TEST and MSG_CANCEL_TEST, in order.
inline std::vector<ShellEvent> StepReplies(const Shell& shell) {
  std::vector<ShellEvent> replies;
  const auto& t = shell.transcript();
  for (size_t i = 0; i + 1 < t.size(); ++i)
    if (t[i].request && (t[i].id == MSG_RUN_TEST || t[i].id == MSG_CANCEL_TEST) && !t[i + 1].request)
      replies.push_back(t[i + 1]);
  return replies;
}

inline std::vector<int16_t> StepReplyIds(const Shell& shell) {
  std::vector<int16_t> ids;
  for (const auto& e : StepReplies(shell)) ids.push_back(e.id);
  return ids;
}

// The result item with that id, or nullptr.
inline const ResultItem* FindItem(Shell& shell, const std::string& id) {
  for (const auto& item : shell.results().items())
    if (item.id == id) return &item;
  return nullptr;
}

}  // namespace vt
