#pragma once
#include <cstdint>

#include "modules/stream/diskbuff.h"
#include "platform/memory/far_ptr.h"

namespace vt::stream {

// Records timed per pass and the minimum time of each timing.
constexpr uint32_t kRecordsPerPass = 500;
constexpr int16_t kMinimumTicks = 364;

// The scratch file: created (or truncated) or opened for reading and writing; -1 on
// failure, with the DOS error in DosErrno.
int16_t OpenNewFile(FarPtr name);
int16_t OpenOldFile(FarPtr name);
// Writes n records of the buffer's record length from the file start.
void CreateDiskFile(int16_t handle, DiskBuffer& buffer, uint32_t n);

// Passes of the timings: one DOS call per record (plus one seek per random record).
void ReadSeq(int16_t handle, FarPtr buffer, uint16_t length, uint32_t count, uint32_t wrap, uint16_t rewind);
void WriteSeq(int16_t handle, DiskBuffer& buffer, uint16_t length, uint32_t count, uint32_t wrap,
              uint16_t rewind);
void ReadRand(int16_t handle, FarPtr buffer, uint16_t length, uint32_t count, uint32_t range);
void WriteRand(int16_t handle, DiskBuffer& buffer, uint16_t length, uint32_t count, uint32_t range);

// Timings: passes of P records until `minimum` ticks have passed; hundredths of KB/s.
uint64_t TestSeqRead(int16_t handle, FarPtr buffer, uint16_t length, uint32_t records_per_file,
                     uint32_t records_per_pass, int16_t minimum);
uint64_t TestSeqWrite(int16_t handle, DiskBuffer& buffer, uint16_t length, uint32_t records_per_file,
                      uint32_t records_per_pass, int16_t minimum);
uint64_t TestRandRead(int16_t handle, FarPtr buffer, uint16_t length, uint32_t records_per_file,
                      uint32_t records_per_pass, int16_t minimum);
uint64_t TestRandWrite(int16_t handle, DiskBuffer& buffer, uint16_t length, uint32_t records_per_file,
                       uint32_t records_per_pass, int16_t minimum);

// The rate of a timing: K = P x L / 1024 kilobytes per pass, E = ticks x 10000 / 1820
// hundredths of a second, (K x passes) x 10000 / E, in 64 bits (a fast host overflows
// the 32-bit product; the same value wherever 32 bits held it). No elapsed time (the
// clock went back) gives no rate: 0.
uint64_t TransferRate(int32_t elapsed_ticks, uint32_t passes, uint32_t records_per_pass, uint16_t length);

}  // namespace vt::stream
