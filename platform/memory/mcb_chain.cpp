/*
 * Allocates, resizes and frees paragraphs of conventional memory through headers kept in guest
 * memory itself. A header at segment s describes the block at s + 1, and the next header lies at s
 * + 1 + size, so a wrong size loses the rest of the chain. Walks fetch headers through At, which
 * refuses implausible ones. Freeing only clears the owner; neighbouring free blocks are joined
 * later, when Allocate, LargestFree or Resize comes across them.
 */
#include "platform/memory/mcb_chain.h"

#include <cstring>

namespace vt {

// Packing puts the size word at offset 3 and keeps the header to one paragraph, which the + 1 in
// the segment arithmetic stands for.
struct McbChain::Header {
  uint8_t kind;  // 'M' more follow, 'Z' last
  uint16_t owner;
  uint16_t size;  // paragraphs after the header
  uint8_t reserved[3];
  char name[8];
} __attribute__((packed));


// Returns a live view into guest memory, or nullptr when the segment, the kind or the block's end
// is out of bounds.
McbChain::Header* McbChain::At(uint16_t mcb_segment) {
  static_assert(sizeof(Header) == 16);
  if (mcb_segment >= kEndSegment) return nullptr;
  Header& h = memory_.AtLinear<Header>(uint32_t(mcb_segment) * 16);
  if (h.kind != 'M' && h.kind != 'Z') return nullptr;
  if (uint32_t(mcb_segment) + 1 + h.size > kEndSegment) return nullptr;
  return &h;
}

void McbChain::Format() {
  Header& h = memory_.AtLinear<Header>(uint32_t(first_) * 16);
  std::memset(&h, 0, sizeof h);
  h.kind = 'Z';
  h.owner = 0;
  // With first_ at 0100h this is 9EFFh paragraphs; the header takes the one that is missing.
  h.size = uint16_t(kEndSegment - first_ - 1);
}

// First fit: the lowest free block that is large enough is taken, after the free blocks behind it
// have been merged into it.
McbChain::Result McbChain::Allocate(uint16_t paragraphs, uint16_t owner) {
  uint16_t largest = 0;
  for (uint16_t seg = first_;;) {
    Header* h = At(seg);
    if (!h) return {kChainDestroyed, 0};
    if (h->owner == 0) {
      MergeFreeFrom(seg);
      if (h->size >= paragraphs) {
        if (h->size > paragraphs) {
          // Split: the rest becomes a new free block after this one.
          const uint16_t rest_seg = uint16_t(seg + 1 + paragraphs);
          Header& rest = memory_.AtLinear<Header>(uint32_t(rest_seg) * 16);
          std::memset(&rest, 0, sizeof rest);
          // Copied before h becomes 'M', so a split of the last block passes the 'Z' on to the
          // remainder.
          rest.kind = h->kind;
          rest.owner = 0;
          // The remainder pays for its own header: 40h taken from 100h leaves BFh. One spare
          // paragraph makes a free block of size 0.
          rest.size = uint16_t(h->size - paragraphs - 1);
          h->kind = 'M';
          h->size = paragraphs;
        }
        h->owner = owner;
        return {kOk, uint16_t(seg + 1)};
      }
      if (h->size > largest) largest = h->size;
    }
    if (h->kind == 'Z') break;
    seg = uint16_t(seg + 1 + h->size);
  }
  return {kInsufficient, largest};
}

McbChain::Header* McbChain::FindBlock(uint16_t block_segment, uint16_t* mcb_segment) {
  for (uint16_t seg = first_;;) {
    Header* h = At(seg);
    if (!h) return nullptr;
    if (uint16_t(seg + 1) == block_segment) {
      *mcb_segment = seg;
      return h;
    }
    // Segments ascend along the chain, so once past the target the block cannot follow.
    if (h->kind == 'Z' || seg + 1 > block_segment) return nullptr;
    seg = uint16_t(seg + 1 + h->size);
  }
}

uint16_t McbChain::Free(uint16_t block_segment) {
  uint16_t mcb = 0;
  Header* h = FindBlock(block_segment, &mcb);
  // FindBlock returns nullptr for an unknown block and for a broken chain alike; the first header
  // decides which error is reported.
  if (!h) return At(first_) ? kInvalidBlock : kChainDestroyed;
  if (h->owner == 0) return kInvalidBlock;
  h->owner = 0;
  return kOk;
}

// Works in place and never moves the block, so it can grow only into free blocks directly behind
// it.
McbChain::Result McbChain::Resize(uint16_t block_segment, uint16_t paragraphs) {
  uint16_t mcb = 0;
  Header* h = FindBlock(block_segment, &mcb);
  if (!h || h->owner == 0) return {At(first_) ? kInvalidBlock : kChainDestroyed, 0};
  // Join the free blocks that follow, then split off what is not needed; a request
  // that does not fit leaves the block as it was.
  const uint16_t original = h->size;
  if (h->kind == 'M') {
    for (;;) {
      Header* next = At(uint16_t(mcb + 1 + h->size));
      if (!next) return {kChainDestroyed, 0};
      if (next->owner != 0) break;
      // The absorbed block's header becomes usable space too, hence the + 1.
      h->size = uint16_t(h->size + 1 + next->size);
      h->kind = next->kind;
      if (h->kind == 'Z') break;
    }
  }
  const uint16_t available = h->size;
  const bool fits = paragraphs <= available;
  // When the request does not fit, the split below restores the old size. A 20h block before a
  // free 10h has 31h available; asking for 40h leaves 20h and a free 10h again.
  const uint16_t target = fits ? paragraphs : original;
  if (target < available) {
    const uint16_t rest_seg = uint16_t(mcb + 1 + target);
    Header& rest = memory_.AtLinear<Header>(uint32_t(rest_seg) * 16);
    std::memset(&rest, 0, sizeof rest);
    rest.kind = h->kind;
    rest.owner = 0;
    rest.size = uint16_t(available - target - 1);
    h->kind = 'M';
    h->size = target;
  }
  // The value here is the size this block could grow to, its present paragraphs included.
  if (!fits) return {kInsufficient, available};
  return {kOk, block_segment};
}

void McbChain::MergeFreeFrom(uint16_t mcb_segment) {
  Header* h = At(mcb_segment);
  while (h && h->owner == 0 && h->kind == 'M') {
    Header* next = At(uint16_t(mcb_segment + 1 + h->size));
    if (!next || next->owner != 0) return;
    h->size = uint16_t(h->size + 1 + next->size);
    // Taking over a 'Z' makes this block the last one and ends the loop.
    h->kind = next->kind;
  }
}

// Changes headers as it walks, since it merges free runs; a result of 0 also means that nothing is
// free.
uint16_t McbChain::LargestFree() {
  uint16_t largest = 0;
  for (uint16_t seg = first_;;) {
    Header* h = At(seg);
    if (!h) return 0;
    if (h->owner == 0) {
      MergeFreeFrom(seg);
      if (h->size > largest) largest = h->size;
    }
    if (h->kind == 'Z') return largest;
    seg = uint16_t(seg + 1 + h->size);
  }
}

uint16_t McbChain::BlockSize(uint16_t block_segment) {
  uint16_t mcb = 0;
  Header* h = FindBlock(block_segment, &mcb);
  return (h && h->owner != 0) ? h->size : 0;
}

// An unknown block is ignored without an error, and owner 0 frees the block.
void McbChain::SetOwner(uint16_t block_segment, uint16_t owner) {
  uint16_t mcb = 0;
  if (Header* h = FindBlock(block_segment, &mcb)) h->owner = owner;
}

int McbChain::FreeOwnedBy(uint16_t owner) {
  int count = 0;
  for (uint16_t seg = first_;;) {
    Header* h = At(seg);
    // Blocks released before a damaged header stay free, and the count covers just those.
    if (!h) return count;
    if (h->owner == owner) {
      h->owner = 0;
      ++count;
    }
    if (h->kind == 'Z') return count;
    seg = uint16_t(seg + 1 + h->size);
  }
}

}  // namespace vt
