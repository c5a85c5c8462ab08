#pragma once
#include <cstdint>

#include "platform/memory/machine_memory.h"

namespace vt {

// DOS memory control blocks: 16-byte headers ('M' or 'Z', owner, size in
// paragraphs) chained through conventional memory up to 9FFF:000F. Owner 0 is free.
class McbChain {
 public:
  static constexpr uint16_t kEndSegment = 0xA000;
  // DOS error codes of functions 48h, 49h and 4Ah.
  static constexpr uint16_t kOk = 0;
  static constexpr uint16_t kChainDestroyed = 7;
  static constexpr uint16_t kInsufficient = 8;
  static constexpr uint16_t kInvalidBlock = 9;

  struct Result {
    uint16_t error;  // kOk or an error code
    uint16_t value;  // block segment on success; largest free block on kInsufficient
  };

  McbChain(MachineMemory& memory, uint16_t first_mcb) : memory_(memory), first_(first_mcb) {}

  // Lays out one free block from the first MCB to the end of conventional memory.
  void Format();
  Result Allocate(uint16_t paragraphs, uint16_t owner);
  uint16_t Free(uint16_t block_segment);
  Result Resize(uint16_t block_segment, uint16_t paragraphs);
  // Largest free block in paragraphs, or 0 when the chain is damaged.
  uint16_t LargestFree();
  // Size in paragraphs of an allocated block, 0 if it is none.
  uint16_t BlockSize(uint16_t block_segment);
  void SetOwner(uint16_t block_segment, uint16_t owner);
  // Frees every block of an owner; returns how many there were.
  int FreeOwnedBy(uint16_t owner);

 private:
  struct Header;
  Header* At(uint16_t mcb_segment);
  // Checks that the block's MCB is reachable by walking the chain.
  Header* FindBlock(uint16_t block_segment, uint16_t* mcb_segment);
  void MergeFreeFrom(uint16_t mcb_segment);

  MachineMemory& memory_;
  uint16_t first_;
};

}  // namespace vt
