#pragma once
#include <atomic>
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
  // Addresses resolved before are found again without a lock (an interrupt vector or
  // a message entry called in a timed loop).
  template <class F>
  F* Resolve(FarProc p) const {
    if (void* fn = cache_.Find(Key(p), typeid(F))) return reinterpret_cast<F*>(fn);
    return reinterpret_cast<F*>(ResolveLocked(p, typeid(F)));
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
  // The code segment running on this thread (an interrupt runs on its own thread), and
  // the one that far-called it (for a built-in handler: the program that called it).
  static uint16_t CurrentSegment() { return uint16_t(segments_); }
  static uint16_t CallerSegment() { return uint16_t(segments_ >> 16); }

  // Makes a segment current for the lifetime of the scope (a far call into it).
  class SegmentScope {
   public:
    SegmentScope(CodeTable&, uint16_t segment) : saved_(segments_) { segments_ = (saved_ & 0xFFFF) << 16 | segment; }
    ~SegmentScope() { segments_ = saved_; }
    SegmentScope(const SegmentScope&) = delete;
    SegmentScope& operator=(const SegmentScope&) = delete;

   private:
    uint32_t saved_;
  };

 private:
  struct Entry {
    void* fn;
    const std::type_info* type;
  };
  // Resolved addresses, direct-mapped, read without the table's lock. Each slot is a
  // sequence lock: odd while it is written. Slots are filled by readers holding the
  // shared lock (one writer per slot, by the sequence word) and emptied under the
  // unique lock whenever an entry changes, so a filled slot is never stale.
  class ResolveCache {
   public:
    void* Find(uint32_t key, const std::type_info& type) const {
      const Slot& s = slots_[Index(key)];
      const uint32_t seq = s.seq.load(std::memory_order_acquire);
      if (seq & 1) return nullptr;
      const uint32_t k = s.key.load(std::memory_order_relaxed);
      void* fn = s.fn.load(std::memory_order_relaxed);
      const std::type_info* t = s.type.load(std::memory_order_relaxed);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (s.seq.load(std::memory_order_relaxed) != seq || k != key || !fn || *t != type) return nullptr;
      return fn;
    }
    void Fill(uint32_t key, const Entry& entry) const;
    void Clear() const;

   private:
    static constexpr uint32_t kSlots = 64;
    struct alignas(32) Slot {
      std::atomic<uint32_t> seq{0};
      std::atomic<uint32_t> key{0};
      std::atomic<void*> fn{nullptr};
      std::atomic<const std::type_info*> type{nullptr};
    };
    static uint32_t Index(uint32_t key) { return (key * 0x9E3779B1u) >> 26; }
    static void Store(Slot& s, uint32_t seq, uint32_t key, void* fn, const std::type_info* type);
    mutable Slot slots_[kSlots];
  };

  FarProc FarOfErased(void* fn, const std::type_info& type);
  void Put(FarProc at, Entry entry);
  void* ResolveLocked(FarProc p, const std::type_info& type) const;
  static uint32_t Key(FarProc p) { return uint32_t(p.seg) << 16 | p.off; }

  ResolveCache cache_;
  std::unordered_map<uint32_t, Entry> entries_;
  std::unordered_map<void*, FarProc> by_function_;
  std::unordered_map<uint16_t, uint16_t> next_offset_;
  mutable std::shared_mutex mutex_;
  // Initial-exec: the platform library is loaded at start, so its thread-local data is
  // reached without a call to the TLS resolver on every far call.
  // The current segment in the low word, its caller in the high word: one load and
  // one store per far call.
  [[gnu::tls_model("initial-exec")]] static constinit thread_local uint32_t segments_;
};

}  // namespace vt
