#pragma once
#include <cstdint>

#include "platform/memory/far_ptr.h"

namespace vt {

// Blocks of conventional memory from DOS (INT 21h functions 48h and 49h), as the
// language loader gets its tables and pools.
// Null when DOS refuses; a block of 0 bytes still takes one paragraph.
FarPtr DosAllocate(uint32_t bytes);
// Gives a block back; a null pointer is ignored.
void DosFree(FarPtr block);
// Bytes the block holds (its paragraphs), 0 if it is no block.
uint32_t DosBlockBytes(FarPtr block);

}  // namespace vt
