#include "platform/runtime/result_note.h"

#include <map>
#include <mutex>

namespace vt::rt {
namespace {

std::mutex g_mutex;
std::map<std::string, std::string>& Notes() {
  static std::map<std::string, std::string> notes;
  return notes;
}

}  // namespace

void NoteResult(const std::string& item_id, const std::string& note) {
  std::lock_guard lock(g_mutex);
  Notes()[item_id] = note;
}

std::string TakeResultNote(const std::string& item_id) {
  std::lock_guard lock(g_mutex);
  auto it = Notes().find(item_id);
  if (it == Notes().end()) return "";
  std::string note = std::move(it->second);
  Notes().erase(it);
  return note;
}

}  // namespace vt::rt
