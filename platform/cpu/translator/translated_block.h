#pragma once
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "platform/cpu/translator/translator.h"

namespace vt::cpu {

// Why translated code handed control back, and where from.
struct BlockTranslator::ExitInfo {
  enum Kind : uint32_t {
    kLink,       // an unlinked jump: `site` names it
    kInterpret,  // instruction `index` is for the interpreter, registers as before it
    kIndirect,   // return `index` - 1 went elsewhere than guessed: the offset is in next_ip
    kStackGuard, // the block's stack accesses need their own checks: it runs interpreted
  };
  Kind kind = kInterpret;
  uint16_t index = 0;
  TranslatedBlock* block = nullptr;
  LinkSite* site = nullptr;
};

// A jump in translated code to another block (a JMP or a Jcc): to its stub while
// unlinked, straight to the block once linked. A call's landing site gives its return
// guesses the target too once linked, so that a return goes straight there.
struct BlockTranslator::LinkSite {
  const uint8_t* jump = nullptr;  // the instruction
  uint8_t* rel32 = nullptr;       // its displacement, counted from rel32 + 4
  uint8_t* guess_rel32 = nullptr; // the displacement of the call's LEA of the landing, if any
  const uint8_t* stub = nullptr;
  uint16_t ip = 0;
  const SegmentCache* far_cs = nullptr;  // the target's code segment; null: the block's
  TranslatedBlock* from = nullptr;
  TranslatedBlock* to = nullptr;
};

struct TranslatedBlock {
  BlockKey key;
  SegmentCache cs;
  std::vector<InstructionKind> kinds;  // of the translated instructions
  std::vector<uint16_t> ips;           // their offsets, then the offset after them
  std::vector<uint8_t> lengths;        // their lengths (an inlined call's callee lies elsewhere)
  std::vector<uint32_t> paragraphs;    // of the guest code
  std::vector<uint32_t> unchecked;     // paragraphs it writes without a look at the code map
  // Linear first and last bytes of the code of blocks after it whose flags it relies on.
  std::vector<std::pair<uint32_t, uint32_t>> read_ahead;
  uint64_t* entries = nullptr;
  const uint8_t* code = nullptr;
  std::deque<BlockTranslator::LinkSite> sites;
  std::deque<BlockTranslator::ExitInfo> exits;
  std::deque<SegmentCache> far_cs;
  std::vector<BlockTranslator::LinkSite*> incoming;
  bool unguarded = false;  // translated without a stack guard
  bool live = true;
};

// A return guess of translated code: the return address a call pushed, with the
// valid bit 32, and where its block goes on. A far call in protected mode pushes one
// only where its block watches its own code descriptor in the table, so a guess that
// hits returns to a code segment as the table holds it.
struct ShadowEntry {
  uint64_t key = 0;
  const uint8_t* landing = nullptr;
};
static_assert(sizeof(ShadowEntry) == 16);
constexpr int kShadowEntries = 16;  // 256 bytes, indexed by the low byte of a pointer

}  // namespace vt::cpu
