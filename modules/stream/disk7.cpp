#include "modules/stream/disk7.h"

#include "framework/tick_timing.h"
#include "modules/stream/dos_file.h"
#include "modules/stream/module_statics.h"
#include "modules/stream/rand64.h"

namespace vt::stream {

int16_t OpenNewFile(FarPtr name) { return dos_file::Create(name); }

int16_t OpenOldFile(FarPtr name) { return dos_file::Open(name); }

void CreateDiskFile(int16_t handle, DiskBuffer& buffer, uint32_t n) {
  dos_file::Seek(handle, 0);
  const uint16_t length = buffer.GetRecLen();
  for (uint32_t i = 0; i < n; ++i) dos_file::Write(handle, buffer.RandPosition(), length);
}

void ReadSeq(int16_t handle, FarPtr buffer, uint16_t length, uint32_t count, uint32_t wrap, uint16_t rewind) {
  uint32_t& done = ModuleStatics().SeqReadCount;
  if (rewind) {
    dos_file::Seek(handle, 0);
    done = 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    dos_file::Read(handle, buffer, length);
    if (++done == wrap) {
      dos_file::Seek(handle, 0);
      done = 0;
    }
  }
}

void WriteSeq(int16_t handle, DiskBuffer& buffer, uint16_t length, uint32_t count, uint32_t wrap,
              uint16_t rewind) {
  uint32_t& done = ModuleStatics().SeqWriteCount;
  RNG& rng = ModuleRng();
  if (rewind) {
    dos_file::Seek(handle, 0);
    done = 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    dos_file::Write(handle, buffer.RandPosition(rng), length);
    if (++done == wrap) {
      dos_file::Seek(handle, 0);
      done = 0;
    }
  }
}

void ReadRand(int16_t handle, FarPtr buffer, uint16_t length, uint32_t count, uint32_t range) {
  RNG& rng = ModuleRng();
  for (uint32_t i = 0; i < count; ++i) {
    dos_file::Seek(handle, Random(rng, range) * length);
    dos_file::Read(handle, buffer, length);
  }
}

void WriteRand(int16_t handle, DiskBuffer& buffer, uint16_t length, uint32_t count, uint32_t range) {
  RNG& rng = ModuleRng();
  for (uint32_t i = 0; i < count; ++i) {
    dos_file::Seek(handle, Random(rng, range) * length);
    dos_file::Write(handle, buffer.RandPosition(rng), length);
  }
}

uint64_t TransferRate(int32_t elapsed_ticks, uint32_t passes, uint32_t records_per_pass, uint16_t length) {
  const int32_t hundredths = int32_t(int64_t(elapsed_ticks) * 10000 / 1820);
  const int32_t kilobytes_per_pass = int32_t(int64_t(records_per_pass) * length / 1024);
  const uint64_t work = uint64_t(uint32_t(kilobytes_per_pass)) * passes * 10000;
  if (hundredths <= 0) return 0;
  return work / uint32_t(hundredths);
}

namespace {

// The rate of a timing, with its ticks kept for the result's basis.
uint64_t RateOf(const TimedRun& run, uint32_t records_per_pass, uint16_t length) {
  ModuleStatics().TimingTicks = run.Elapsed();
  return TransferRate(run.Elapsed(), run.passes, records_per_pass, length);
}

}  // namespace

uint64_t TestSeqRead(int16_t handle, FarPtr buffer, uint16_t length, uint32_t records_per_file,
                     uint32_t records_per_pass, int16_t minimum) {
  uint16_t first = 1;
  const TimedRun run = TimeUntil(minimum, [&] {
    ReadSeq(handle, buffer, length, records_per_pass, records_per_file, first);
    first = 0;
  });
  return RateOf(run, records_per_pass, length);
}

uint64_t TestSeqWrite(int16_t handle, DiskBuffer& buffer, uint16_t length, uint32_t records_per_file,
                      uint32_t records_per_pass, int16_t minimum) {
  uint16_t first = 1;
  const TimedRun run = TimeUntil(minimum, [&] {
    WriteSeq(handle, buffer, length, records_per_pass, records_per_file, first);
    first = 0;
  });
  return RateOf(run, records_per_pass, length);
}

uint64_t TestRandRead(int16_t handle, FarPtr buffer, uint16_t length, uint32_t records_per_file,
                      uint32_t records_per_pass, int16_t minimum) {
  const TimedRun run =
      TimeUntil(minimum, [&] { ReadRand(handle, buffer, length, records_per_pass, records_per_file); });
  return RateOf(run, records_per_pass, length);
}

uint64_t TestRandWrite(int16_t handle, DiskBuffer& buffer, uint16_t length, uint32_t records_per_file,
                       uint32_t records_per_pass, int16_t minimum) {
  const TimedRun run =
      TimeUntil(minimum, [&] { WriteRand(handle, buffer, length, records_per_pass, records_per_file); });
  return RateOf(run, records_per_pass, length);
}

}  // namespace vt::stream
