#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "dos_hook.h"
#include "modules/stream/disk7.h"
#include "modules/stream/dos_file.h"
#include "platform/dos/drive_map.h"
#include "stream_fixture.h"

namespace vt::stream {
namespace {

class FileRoutinesTest : public StreamFixture {
 protected:
  void SetUp() override {
    StreamFixture::SetUp();
    name_ = Block(16);
    std::memcpy(memory().Span(name_, 14), "C:\\STREAM.TST", 14);
    read_buffer_ = Block(4096);
    write_buffer_ = Block(32768);
    data().DBuff.Init(32768, write_buffer_, 8192, kRandSentenceFill);
    handle_ = OpenNewFile(name_);
    ASSERT_GE(handle_, 5);
  }
  void TearDown() override {
    dos_file::Close(handle_);
    StreamFixture::TearDown();
  }
  // Makes the file `bytes` long without writing them.
  void Extend(uint32_t bytes) {
    dos_file::Seek(handle_, bytes);
    dos_file::Write(handle_, write_buffer_, 0);
  }
  uint32_t Position() {
    Regs r;
    r.ax = 0x4201;
    r.bx = uint16_t(handle_);
    machine_->Int(0x21, r);
    return uint32_t(r.dx) << 16 | r.ax;
  }
  std::string HostFile() { return *machine_->drives().Directory('C') + "/STREAM.TST"; }

  FarPtr name_, read_buffer_, write_buffer_;
  int16_t handle_ = -1;
};

TEST_F(FileRoutinesTest, CreateDiskFileWritesSlicesOfTheBuffer) {
  CreateDiskFile(handle_, data().DBuff, 4);
  dos_file::Close(handle_);
  EXPECT_EQ(std::filesystem::file_size(HostFile()), 4u * 8192);
  handle_ = OpenOldFile(name_);
  ASSERT_GE(handle_, 5);
  const std::string buffer = Text(write_buffer_, 32768);
  for (int record = 0; record < 4; ++record) {
    ASSERT_EQ(dos_file::Read(handle_, read_buffer_, 4096), 4096);
    const size_t at = buffer.find(Text(read_buffer_, 4096));
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(at % 4, 0u);
    dos_file::Read(handle_, read_buffer_, 4096);
  }
}

TEST_F(FileRoutinesTest, OpenFailuresLeaveTheDosError) {
  std::memcpy(memory().Span(name_, 14), "Q:\\STREAM.TST", 14);
  EXPECT_EQ(OpenNewFile(name_), -1);
  EXPECT_EQ(ModuleStatics().DosErrno, 15);
  std::memcpy(memory().Span(name_, 14), "C:\\NOFILE.TST", 14);
  EXPECT_EQ(OpenOldFile(name_), -1);
  EXPECT_EQ(ModuleStatics().DosErrno, 2);
}

TEST_F(FileRoutinesTest, SequentialPassesWrapAtTheRecordsPerFile) {
  struct Case {
    uint32_t wrap;
    uint32_t passes;
    uint32_t first_wrap_after;  // records read before the first seek back to 0
  } cases[] = {{500, 3, 500}, {167772, 336, 167772}};
  for (const auto& c : cases) {
    Extend(c.wrap * 200);
    DosHook hook(*machine_);
    for (uint32_t p = 0; p < c.passes; ++p) ReadSeq(handle_, read_buffer_, 200, 500, c.wrap, p == 0);
    ASSERT_EQ(hook.calls.front().function, 0x42);  // the rewind
    uint32_t reads = 0, wraps = 0, first_wrap = 0;
    for (size_t i = 1; i < hook.calls.size(); ++i) {
      if (hook.calls[i].function == 0x3F) ++reads;
      if (hook.calls[i].function == 0x42 && ++wraps == 1) first_wrap = reads;
    }
    EXPECT_EQ(reads, c.passes * 500);
    EXPECT_EQ(first_wrap, c.first_wrap_after);
    EXPECT_EQ(wraps, c.passes * 500 / c.wrap);
    EXPECT_EQ(Position(), (c.passes * 500 % c.wrap) * 200);
  }
}

TEST_F(FileRoutinesTest, SequentialCountsCarryAcrossCalls) {
  Extend(2000 * 512);
  ReadSeq(handle_, read_buffer_, 512, 300, 2000, 1);
  WriteSeq(handle_, data().DBuff, 512, 100, 2000, 1);
  ReadSeq(handle_, read_buffer_, 512, 300, 2000, 0);
  EXPECT_EQ(ModuleStatics().SeqReadCount, 600u);
  EXPECT_EQ(ModuleStatics().SeqWriteCount, 100u);
}

TEST_F(FileRoutinesTest, RandomRecordsLieBelowTheRecordsPerFile) {
  Extend(37 * 2048);
  DosHook hook(*machine_);
  ReadRand(handle_, read_buffer_, 2048, 3000, 37);
  WriteRand(handle_, data().DBuff, 2048, 3000, 37);
  EXPECT_EQ(hook.Count(0x42), 6000u);
  EXPECT_EQ(hook.Count(0x3F), 3000u);
  EXPECT_EQ(hook.Count(0x40), 3000u);
  std::set<uint32_t> records;
  for (const auto& c : hook.calls) {
    if (c.function != 0x42) continue;
    ASSERT_EQ(c.offset % 2048, 0u);
    ASSERT_LT(c.offset / 2048, 37u);
    records.insert(c.offset / 2048);
  }
  EXPECT_EQ(records.size(), 37u);
}

TEST(TransferRate, HundredthsOfKilobytesPerSecond) {
  struct Case {
    int32_t ticks;
    uint32_t passes, records;
    uint16_t length;
    uint64_t rate;
  } cases[] = {
      {364, 1, 500, 4096, 10000},   // E = 2000, K = 2000
      {364, 1, 500, 200, 485},      // K = 97
      {364, 3, 500, 512, 3750},     // K = 250
      {400, 8, 500, 4096, 72826},   // E = 2197
      {364, 300, 500, 4096, 3000000},           // the 32-bit product would overflow
      {364, 1000000, 500, 4096, 10000000000u},  // above 32 bits, whole
      {-1, 5, 500, 4096, 0},                    // no elapsed time: no rate
  };
  for (const auto& c : cases)
    EXPECT_EQ(TransferRate(c.ticks, c.passes, c.records, c.length), c.rate) << c.ticks << " " << c.passes;
}

TEST_F(FileRoutinesTest, TimingsCountPassesUntilTheMinimum) {
  Extend(500 * 4096);
  DosHook hook(*machine_);
  uint32_t reads = 0;
  // The first read of a timing spends 364 ticks: one pass, E = 2000.
  hook.before = [&](const Regs& r) {
    if (r.ah() == 0x3F && reads++ == 0) machine_->AdvanceTicks(364);
  };
  EXPECT_EQ(TestSeqRead(handle_, read_buffer_, 4096, 500, 500, kMinimumTicks), 10000u);
  EXPECT_EQ(reads, 500u);

  // Every tenth transfer spends a tick: 50 ticks a pass, 8 passes reach 364.
  uint32_t writes = 0;
  hook.before = [&](const Regs& r) {
    if (r.ah() == 0x40 && ++writes % 10 == 0) machine_->AdvanceTicks(1);
  };
  EXPECT_EQ(TestRandWrite(handle_, data().DBuff, 4096, 500, 500, kMinimumTicks), 72826u);
  EXPECT_EQ(writes, 4000u);
}

}  // namespace
}  // namespace vt::stream
