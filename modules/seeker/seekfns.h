#pragma once
// The timed passes: 1000 disk operations between two clock readings. A pass value is
// the time in hundredths of a second, or -1 (failed), -2 (recoverable: the failing
// table entry was replaced, repeat the pass) or -3 (a critical error in the DOS pass),
// with the text in MsgTemp.
#include <cstdint>

namespace vt::seeker {

constexpr int32_t kPassFailed = -1, kPassRepeat = -2, kPassCritical = -3;

// Sequential seeks between cylinders 0 and 1 of hard disk Params.Disk.
int32_t fnBiosSeq();
// The random seek test's position table and its disk's highest cylinder; false with
// the text in MsgTemp when the BIOS gives no parameters.
bool PrepareBiosRand();
// Seeks to the cylinders of the position table.
int32_t fnBiosRand();
// Reads of one sector at the logical sectors of the position table of Params.Drive.
int32_t fnDosAccess();
// The position table of the DOS test: rand() mod di.TotalSectors from seed 1.
void FillSectorTable();

// The pass value of two clock readings: ticks x 10000 / 1820.
int32_t PassValue(int32_t start, int32_t end);
// The average over the repetitions: (sum x 100 / reps + 5) / 100, in 64 bits (the sum
// of ten slow passes may pass 32 bits).
uint64_t AverageOf(uint64_t sum, int16_t reps);

}  // namespace vt::seeker
