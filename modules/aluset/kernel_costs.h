#pragma once
// Period cost of the sort and sieve kernels: the x86-16 code a period compiler made of
// them, per processor model (docs/period-kernels.md gives the code and the cycles of each
// instruction).
#include <cstdint>

#include "modules/aluset/sieve.h"
#include "platform/time/period_kernels.h"

namespace vt::aluset {

// The sieve: each entry's flag test and loop, the branch over an entry struck out, a
// prime's set-up of its inner loop, one store of the inner loop; once per pass memset's
// call and set-up with its REP STOSW, a step per word.
inline constexpr ModelCycles kSieveEntry{45, 60, 38, 57, 21, 18, 7};
inline constexpr ModelCycles kSieveStruckOut{16, 16, 13, 13, 9, 9, 3};
inline constexpr ModelCycles kSievePrime{59, 103, 59, 102, 33, 31, 13};
inline constexpr ModelCycles kSieveStore{47, 64, 39, 61, 18, 15, 6};
inline constexpr ModelCycles kSievePassSetUp{241, 341, 208, 327, 111, 91, 52};
inline constexpr ModelCycles kStoswStep{10, 14, 9, 13, 4, 5, 4};
inline constexpr uint32_t kSieveWords = kSieveSize / 2;

// One pass of the sieve on `kind`, before refresh.
uint64_t SievePassCycles(ProcessorModel::Kind kind);

// What one sort did, counted as it ran: the compares and exchanges, the bytes the
// compares scanned (the second text and its terminator) and compared, the bytes the
// copies moved (terminators included); and the fill's texts and random bytes.
struct SortWork {
  uint64_t compares = 0;
  uint64_t exchanges = 0;
  uint64_t scanned = 0;
  uint64_t compared = 0;
  uint64_t copied = 0;
  uint64_t texts = 0;
  uint64_t drawn = 0;
};

// Compare: the two addresses, the call and strcmp's fixed part, the loop; kept: the
// test's branch taken; exchange: the branch not taken and three strcpy calls.
inline constexpr ModelCycles kSortCompare{329, 470, 269, 425, 158, 119, 64};
inline constexpr ModelCycles kSortKept{16, 16, 13, 13, 9, 9, 3};
inline constexpr ModelCycles kSortExchange{799, 1129, 666, 1041, 382, 288, 172};
inline constexpr ModelCycles kScanStep{15, 15, 15, 15, 9, 8, 5};
inline constexpr ModelCycles kCompareStep{22, 22, 22, 22, 11, 9, 7};
inline constexpr ModelCycles kCopyStep{32, 32, 23, 23, 15, 12, 8};
inline constexpr ModelCycles kFillText{53, 72, 43, 69, 22, 19, 8};
inline constexpr ModelCycles kFillRandomByte{559, 689, 288, 417, 161, 127, 92};

// One sort's cycles on `kind`, before refresh.
uint64_t SortCycles(const SortWork& work, ProcessorModel::Kind kind);

}  // namespace vt::aluset
