#include "platform/code/code_table.h"

#include <stdexcept>

namespace vt {

[[gnu::tls_model("initial-exec")]] constinit thread_local uint32_t CodeTable::segments_ = 0;

void CodeTable::ResolveCache::Store(Slot& s, uint32_t seq, uint32_t key, void* fn, const std::type_info* type) {
  s.key.store(key, std::memory_order_relaxed);
  s.fn.store(fn, std::memory_order_relaxed);
  s.type.store(type, std::memory_order_relaxed);
  s.seq.store(seq + 2, std::memory_order_release);
}

void CodeTable::ResolveCache::Fill(uint32_t key, const Entry& entry) const {
  Slot& s = slots_[Index(key)];
  uint32_t seq = s.seq.load(std::memory_order_relaxed);
  // Another reader filling this slot now: leave it to that one.
  if ((seq & 1) || !s.seq.compare_exchange_strong(seq, seq + 1, std::memory_order_relaxed)) return;
  std::atomic_thread_fence(std::memory_order_release);
  Store(s, seq, key, entry.fn, entry.type);
}

void CodeTable::ResolveCache::Clear() const {
  // Under the table's unique lock: no reader fills a slot meanwhile.
  for (Slot& s : slots_) {
    const uint32_t seq = s.seq.load(std::memory_order_relaxed);
    s.seq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    Store(s, seq, 0, nullptr, nullptr);
  }
}

void* CodeTable::ResolveLocked(FarProc p, const std::type_info& type) const {
  std::shared_lock lock(mutex_);
  auto it = entries_.find(Key(p));
  if (it == entries_.end() || *it->second.type != type) return nullptr;
  cache_.Fill(Key(p), it->second);
  return it->second.fn;
}

void CodeTable::Put(FarProc at, Entry entry) {
  std::unique_lock lock(mutex_);
  entries_[Key(at)] = entry;
  by_function_[entry.fn] = at;
  cache_.Clear();
}

FarProc CodeTable::FarOfErased(void* fn, const std::type_info& type) {
  std::unique_lock lock(mutex_);
  auto known = by_function_.find(fn);
  if (known != by_function_.end()) return known->second;
  auto segment = next_offset_.find(CurrentSegment());
  if (segment == next_offset_.end())
    throw std::logic_error("code address asked for outside a program's code segment");
  // Offset 0 is never handed out, so no entry of segment 0 reads as a null pointer.
  FarProc at{++segment->second, CurrentSegment()};
  entries_[Key(at)] = Entry{fn, &type};
  by_function_[fn] = at;
  cache_.Clear();
  return at;
}

void CodeTable::AddSegment(uint16_t segment) {
  std::unique_lock lock(mutex_);
  next_offset_.emplace(segment, 0);
}

void CodeTable::RemoveSegment(uint16_t segment) {
  std::unique_lock lock(mutex_);
  next_offset_.erase(segment);
  cache_.Clear();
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
