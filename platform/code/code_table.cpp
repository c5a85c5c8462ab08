#include "platform/code/code_table.h"

#include <stdexcept>

namespace vt {

thread_local uint16_t CodeTable::current_ = 0;

void CodeTable::Put(FarProc at, Entry entry) {
  std::unique_lock lock(mutex_);
  entries_[Key(at)] = entry;
  by_function_[entry.fn] = at;
}

FarProc CodeTable::FarOfErased(void* fn, const std::type_info& type) {
  std::unique_lock lock(mutex_);
  auto known = by_function_.find(fn);
  if (known != by_function_.end()) return known->second;
  auto segment = next_offset_.find(current_);
  if (segment == next_offset_.end())
    throw std::logic_error("code address asked for outside a program's code segment");
  // Offset 0 is never handed out, so no entry of segment 0 reads as a null pointer.
  FarProc at{++segment->second, current_};
  entries_[Key(at)] = Entry{fn, &type};
  by_function_[fn] = at;
  return at;
}

void CodeTable::AddSegment(uint16_t segment) {
  std::unique_lock lock(mutex_);
  next_offset_.emplace(segment, 0);
}

void CodeTable::RemoveSegment(uint16_t segment) {
  std::unique_lock lock(mutex_);
  next_offset_.erase(segment);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->first >> 16 == segment) {
      by_function_.erase(it->second.fn);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace vt
