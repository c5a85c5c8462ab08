#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/cpu/cpu.h"

namespace vt::cpu {

struct TranslatedBlock;
struct TranslationArea;

// A translated block's identity: its code segment as loaded, its entry offset, and
// the context (below) it was translated under.
struct BlockKey {
  uint64_t cs_descriptor = 0;
  uint32_t cs_base = 0;
  uint32_t cs_limit = 0;
  uint16_t cs_selector = 0;
  uint16_t ip = 0;
  uint32_t context = 0;
  bool operator==(const BlockKey&) const = default;
};
struct BlockKeyHash {
  size_t operator()(const BlockKey& k) const {
    uint64_t h = k.cs_descriptor * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t(k.cs_base) << 32 | k.cs_limit) * 0xC2B2AE3D27D4EB4Full;
    h ^= (uint64_t(k.cs_selector) << 48 | uint64_t(k.ip) << 32 | k.context) * 0x165667B19E3779F9ull;
    return size_t(h ^ (h >> 29));
  }
};

// What a block is translated under besides its code segment: the data segments, the
// mode and the direction flag. Blocks of one context link only to each other; a
// change of context always passes through the interpreter.
struct GuestContext {
  SegmentCache es, ss, ds;
  bool protected_mode = false;
  uint8_t cpl = 0;
  bool down = false;
  DescriptorTableRegister gdt;
};

// Translates decoded blocks of x86-16 code into x86-64 code and runs them: guest
// registers in host registers, guest ALU operations as the same host instructions,
// segment bases and limits resolved per block, jumps and calls chained from block to
// block. Whatever a block does not cover, or where a check fails (a fault, a segment
// that changes, a write into code), it leaves to the interpreter at that instruction,
// with the registers as they were before it, so faults and counts come out as the
// interpreter's.
class BlockTranslator {
 public:
#if defined(__x86_64__)
  static constexpr bool kHostSupported = true;
#else
  static constexpr bool kHostSupported = false;
#endif

  explicit BlockTranslator(Cpu& cpu);
  ~BlockTranslator();
  BlockTranslator(const BlockTranslator&) = delete;
  BlockTranslator& operator=(const BlockTranslator&) = delete;

  RunResult Run();
  // Drops the translated blocks whose guest code overlaps the range.
  void Invalidate(uint32_t linear, uint32_t length);
  void Flush();
  // Code now lies in `paragraph`: blocks that write there (or into the one before)
  // without looking at the code map go.
  void CodeAppears(uint32_t paragraph);
  void AddCounts(InstructionCounts& counts) const;
  void ResetCounts();
  // Blocks translated and not dropped since.
  size_t LiveBlocks() const { return blocks_.size(); }

  struct ExitInfo;
  struct LinkSite;
  // Runs a repeated string move or store for translated code (nonzero: not done).
  static uint32_t RepeatHelper(BlockTranslator* self, uint32_t handler_and_seg);

 private:
  friend class BlockEmitter;

  uint32_t CurrentContext();
  TranslatedBlock* Find(uint16_t ip);
  TranslatedBlock* Translate(const BlockKey& key);
  static bool WritesIntoItsWatch(const TranslatedBlock& block);
  void Drop(TranslatedBlock* block);
  void Patch(LinkSite* site, TranslatedBlock* target);
  void Unpatch(LinkSite* site);
  void SyncFlagsToState(uint64_t packed);
  uint64_t PackedFlagsOfState() const;
  void ResetArea();

  Cpu& cpu_;
  std::unique_ptr<TranslationArea> area_;
  std::vector<GuestContext> contexts_;
  uint32_t context_ = 0;
  std::unordered_map<BlockKey, TranslatedBlock*, BlockKeyHash> blocks_;
  std::unordered_map<uint32_t, std::vector<TranslatedBlock*>> by_paragraph_;
  std::unordered_map<uint32_t, std::vector<TranslatedBlock*>> watchers_;  // by paragraph written
  std::unordered_set<BlockKey, BlockKeyHash> unguarded_;  // blocks whose stack guard failed
  std::vector<std::unique_ptr<TranslatedBlock>> all_;  // live and dropped, until Flush
  InstructionCounts retired_{};
  uint64_t generation_ = 0;  // resets of the area
};

}  // namespace vt::cpu
