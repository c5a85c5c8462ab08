#pragma once
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/memory/far_ptr.h"

namespace vt {

// Maps the far code addresses stored in machine memory to native functions of this
// process. Built-in handlers live in segment F000h at fixed offsets, the same in every
// process; a program's code gets the segment of its image block, with one offset per
// entry in the order the entries were first asked for.
class CodeTable {
 public:
  static constexpr uint16_t kBuiltinSegment = 0xF000;

  // Registers fn at a fixed address (built-in handlers).
  template <class F>
  void RegisterAt(FarProc at, F* fn) {
    Put(at, Entry{reinterpret_cast<void*>(fn), &typeid(F)});
  }

  // The far address of fn: its existing one, or a new entry in the code segment that
  // is running now.
  template <class F>
  FarProc FarOf(F* fn) {
    return FarOfErased(reinterpret_cast<void*>(fn), typeid(F));
  }

  // The native function at p, or nullptr when p is unknown here or of another type.
  template <class F>
  F* Resolve(FarProc p) const {
    std::shared_lock lock(mutex_);
    auto it = entries_.find(Key(p));
    if (it == entries_.end() || *it->second.type != typeid(F)) return nullptr;
    return reinterpret_cast<F*>(it->second.fn);
  }

  // Far-calls p: runs it with p's segment as the current code segment.
  template <class F, class... Args>
  bool FarCall(FarProc p, Args&&... args) {
    F* fn = Resolve<F>(p);
    if (!fn) return false;
    SegmentScope scope(*this, p.seg);
    fn(static_cast<Args&&>(args)...);
    return true;
  }

  // A code segment whose entries FarOf may add to; removing one drops its entries.
  void AddSegment(uint16_t segment);
  void RemoveSegment(uint16_t segment);
  // The code segment running on this thread (an interrupt runs on its own thread).
  static uint16_t CurrentSegment() { return current_; }

  // Makes a segment current for the lifetime of the scope (a far call into it).
  class SegmentScope {
   public:
    SegmentScope(CodeTable&, uint16_t segment) : saved_(current_) { current_ = segment; }
    ~SegmentScope() { current_ = saved_; }
    SegmentScope(const SegmentScope&) = delete;
    SegmentScope& operator=(const SegmentScope&) = delete;

   private:
    uint16_t saved_;
  };

 private:
  struct Entry {
    void* fn;
    const std::type_info* type;
  };
  FarProc FarOfErased(void* fn, const std::type_info& type);
  void Put(FarProc at, Entry entry);
  static uint32_t Key(FarProc p) { return uint32_t(p.seg) << 16 | p.off; }

  std::unordered_map<uint32_t, Entry> entries_;
  std::unordered_map<void*, FarProc> by_function_;
  std::unordered_map<uint16_t, uint16_t> next_offset_;
  mutable std::shared_mutex mutex_;
  static thread_local uint16_t current_;
};

}  // namespace vt
