#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/cpu/cpu_state.h"
#include "platform/cpu/translator/translated_block.h"

namespace vt::cpu {

// The guest flags while translated code runs, as LAHF and SETO leave them: SF ZF AF
// PF CF in bits 15..8 (their own places, shifted by a byte), OF in bit 0.
namespace packed_flags {
constexpr uint32_t kShift = 8;
constexpr uint32_t kCarry = 0x100;
constexpr uint32_t kOverflow = 0x001;
}  // namespace packed_flags

// The memory translated code lives in, one RWX mapping: a page of run-time words that
// the code reaches RIP-relative (return guesses, what the last exit left), the blocks'
// entry counters (apart from the code, which they would otherwise slow down), and
// the code itself, from the entry and exit sequences on.
struct TranslationArea {
  struct alignas(256) Runtime {
    ShadowEntry shadow[kShadowEntries];
    const BlockTranslator::ExitInfo* exit = nullptr;
    uint64_t next_ip = 0;
    uint64_t flags = 0;  // guest flags, packed
  };
  using EnterFn = void (*)(CpuState* state, const uint8_t* code, uint8_t* memory, const uint8_t* code_map,
                           uint64_t flags);

  static constexpr size_t kRuntimeBytes = 64 * 1024;
  static constexpr size_t kCounterBytes = 8 * 1024 * 1024;
  static constexpr size_t kCodeBytes = 40 * 1024 * 1024;
  static constexpr size_t kColdBytes = 16 * 1024 * 1024;  // exit stubs, apart from the code
  static constexpr size_t kMaxBlockCode = 64 * 1024;

  TranslationArea();
  ~TranslationArea();
  TranslationArea(const TranslationArea&) = delete;
  TranslationArea& operator=(const TranslationArea&) = delete;

  Runtime& runtime() { return *reinterpret_cast<Runtime*>(base_); }
  void ClearShadow();
  // Room for one more block; false: the area must be reset first.
  bool HasRoom() const {
    return code_next_ + kMaxBlockCode <= code_end_ && cold_next_ + kMaxBlockCode <= cold_end_ &&
           counter_next_ < counter_end_;
  }
  uint8_t* code_next() { return code_next_; }
  uint8_t* cold_next() { return cold_next_; }
  void Used(size_t bytes, size_t cold_bytes) {
    code_next_ += (bytes + 15) & ~size_t(15);
    cold_next_ += cold_bytes;
  }
  uint64_t* NewCounter() { return counter_next_++; }
  // Forgets every block; the entry and exit sequences stay.
  void Reset();

  EnterFn enter = nullptr;
  const uint8_t* exit_common = nullptr;  // r10: the ExitInfo, r11: the next offset

 private:
  uint8_t* base_ = nullptr;
  size_t size_ = 0;
  uint64_t* counter_next_ = nullptr;
  uint64_t* counter_end_ = nullptr;
  uint8_t* code_start_ = nullptr;  // after the entry and exit sequences
  uint8_t* code_next_ = nullptr;
  uint8_t* code_end_ = nullptr;
  uint8_t* cold_start_ = nullptr;
  uint8_t* cold_next_ = nullptr;
  uint8_t* cold_end_ = nullptr;
};

}  // namespace vt::cpu
