#include "platform/runtime/result_note.h"

#include <map>
#include <mutex>
#include <utility>

namespace vt::rt {
namespace {

std::mutex g_mutex;

struct Notes {
  std::map<std::string, std::string> remarks;
  std::map<std::string, std::string> no_figures;
  std::map<std::string, std::string> emulations;
  std::map<std::string, ResultBasis> bases;
  std::string not_applicable;
  std::string host_error;
};

Notes& All() {
  static Notes notes;
  return notes;
}

template <class Map>
std::optional<typename Map::mapped_type> Take(Map& map, const std::string& key) {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  auto value = std::move(it->second);
  map.erase(it);
  return value;
}

}  // namespace

void NoteResult(const std::string& item_id, const std::string& note) {
  std::lock_guard lock(g_mutex);
  All().remarks[item_id] = note;
}

std::string TakeResultNote(const std::string& item_id) {
  std::lock_guard lock(g_mutex);
  return Take(All().remarks, item_id).value_or("");
}

void NoteNoFigure(const std::string& item_id, const std::string& reason) {
  std::lock_guard lock(g_mutex);
  All().no_figures[item_id] = reason;
}

std::string TakeNoFigure(const std::string& item_id) {
  std::lock_guard lock(g_mutex);
  return Take(All().no_figures, item_id).value_or("");
}

void NoteEmulation(const std::string& item_id, const std::string& text) {
  std::lock_guard lock(g_mutex);
  All().emulations[item_id] = text;
}

std::string TakeEmulation(const std::string& item_id) {
  std::lock_guard lock(g_mutex);
  return Take(All().emulations, item_id).value_or("");
}

void NoteResultBasis(const std::string& item_id, const ResultBasis& basis) {
  std::lock_guard lock(g_mutex);
  All().bases[item_id] = basis;
}

std::optional<ResultBasis> TakeResultBasis(const std::string& item_id) {
  std::lock_guard lock(g_mutex);
  return Take(All().bases, item_id);
}

void NoteNotApplicable(const std::string& reason) {
  std::lock_guard lock(g_mutex);
  All().not_applicable = reason;
}

std::string TakeNotApplicable() {
  std::lock_guard lock(g_mutex);
  return std::exchange(All().not_applicable, std::string());
}

void NoteHostError(const std::string& text) {
  std::lock_guard lock(g_mutex);
  All().host_error = text;
}

std::string TakeHostError() {
  std::lock_guard lock(g_mutex);
  return std::exchange(All().host_error, std::string());
}

}  // namespace vt::rt
