#include <gtest/gtest.h>

#include <set>
#include <string>

#include "stream_fixture.h"

namespace vt::stream {
namespace {

class DiskBufferTest : public StreamFixture {
 protected:
  DiskBuffer& buff() { return data().DBuff; }
  std::string Fill(uint16_t length, int16_t mode, uint16_t record_length = 0) {
    block_ = Block(length ? length : 16);
    buff().Init(length, block_, record_length, mode);
    return Text(block_, length);
  }
  FarPtr block_;
};

TEST_F(DiskBufferTest, SeqCharFillRunsThroughPrintablesThenCrLf) {
  const std::string s = Fill(200, kSeqCharFill);
  for (int i = 0; i < 95; ++i) ASSERT_EQ(uint8_t(s[i]), 32 + i);
  EXPECT_EQ(s[95], '\r');
  EXPECT_EQ(s[96], '\n');
  EXPECT_EQ(s[97], ' ');
  EXPECT_EQ(s[97 + 94], '~');
}

TEST_F(DiskBufferTest, SeqBinaryFillWrapsAt255) {
  block_ = Block(16);
  buff().Init(16, block_, 0, 99);  // no fill yet
  buff().FillType = kSeqBinaryFill;
  buff().SetSeqChar(250);
  buff().FillBuffer();
  const std::string s = Text(block_, 8);
  const uint8_t expected[] = {250, 251, 252, 253, 254, 255, 0, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(uint8_t(s[i]), expected[i]);
}

TEST_F(DiskBufferTest, IncBinaryFillStepsThroughStartsAndStepsAcrossFills) {
  const std::string s = Fill(1024, kIncBinaryFill);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(uint8_t(s[i]), i);
  EXPECT_EQ(uint8_t(s[256]), 0);
  EXPECT_EQ(uint8_t(s[257]), 2);
  EXPECT_EQ(uint8_t(s[383]), 254);
  EXPECT_EQ(uint8_t(s[384]), 1);
  EXPECT_EQ(uint8_t(s[511]), 255);
  EXPECT_EQ(uint8_t(s[512]), 0);
  EXPECT_EQ(uint8_t(s[513]), 3);
  // 0,3..255 (86 bytes) then 1,4..253 (85) then 2,5..254 (85), then step 4 from 0.
  EXPECT_EQ(uint8_t(s[512 + 86]), 1);
  EXPECT_EQ(uint8_t(s[512 + 86 + 85]), 2);
  EXPECT_EQ(uint8_t(s[512 + 86 + 85 + 85]), 0);
  EXPECT_EQ(uint8_t(s[512 + 86 + 85 + 85 + 1]), 4);
  // The pattern carries over into the next fill.
  const uint8_t seq = buff().SeqChar, step = buff().IncStep;
  buff().FillBuffer();
  const std::string again = Text(block_, 2);
  EXPECT_EQ(uint8_t(again[0]), seq);
  EXPECT_EQ(uint8_t(again[1]), seq + step);
}

TEST_F(DiskBufferTest, RepeatedFillsAndPhrases) {
  EXPECT_EQ(Fill(6, kRepeatCharFill), std::string(6, '\0'));
  block_ = Block(16);
  FarPtr phrase = Block(16);
  std::memcpy(memory().Span(phrase, 3), "ab", 3);
  buff().Init(5, block_, 0, 99);
  buff().FillType = kRepeatedPhraseFill;
  buff().SetRepPhr(phrase);
  buff().FillBuffer();
  EXPECT_EQ(Text(block_, 5), "ababa");
  std::memcpy(memory().Span(phrase, 1), "", 1);
  buff().FillBuffer();
  EXPECT_EQ(Text(block_, 5), std::string(5, '\0'));
  const std::string def = Fill(60, kRepeatedPhraseFill);
  EXPECT_EQ(def.substr(0, 46), "Qorvex Vantor - Zavuruveru Series - Disk Tests");
  EXPECT_EQ(def.substr(46, 6), "Qorvex");
}

TEST_F(DiskBufferTest, OutOfRangeModeKeepsTheContents) {
  block_ = Block(8);
  std::memcpy(memory().Span(block_, 8), "keepme!!", 8);
  buff().Init(8, block_, 4, 9);
  EXPECT_EQ(Text(block_, 8), "keepme!!");
}

TEST_F(DiskBufferTest, RandomFillsStayInTheirRanges) {
  std::set<uint8_t> chars, binary;
  for (char c : Fill(8192, kRandCharFill)) chars.insert(uint8_t(c));
  for (char c : Fill(32768, kRandBinaryFill)) binary.insert(uint8_t(c));
  EXPECT_EQ(*chars.begin(), 32);
  EXPECT_EQ(*chars.rbegin(), 126);
  EXPECT_EQ(chars.size(), 95u);
  EXPECT_EQ(*binary.begin(), 0);
  EXPECT_EQ(*binary.rbegin(), 254);
}

TEST_F(DiskBufferTest, RandWordFillBreaksLinesAfterTenWords) {
  const std::string s = Fill(4096, kRandWordFill);
  EXPECT_EQ(buff().WordsPerLine, 10);
  size_t line_start = 0, lines = 0;
  for (size_t end = s.find("\r\n"); end != std::string::npos; end = s.find("\r\n", line_start)) {
    const std::string line = s.substr(line_start, end - line_start);
    // Ten pieces of "word ": the words themselves may hold blanks, so count at least ten.
    EXPECT_EQ(line.back(), ' ');
    EXPECT_GE(std::count(line.begin(), line.end(), ' '), 10);
    line_start = end + 2;
    ++lines;
  }
  EXPECT_GT(lines, 20u);
}

TEST_F(DiskBufferTest, RandPositionStaysAlignedInsideTheBuffer) {
  Fill(32768, kRepeatCharFill, 8192);
  std::set<uint16_t> offsets;
  for (int i = 0; i < 200000; ++i) {
    const FarPtr p = buff().RandPosition();
    ASSERT_EQ(p.seg, block_.seg);
    ASSERT_EQ(p.off % 4, 0);
    ASSERT_LE(p.off, 24572);
    offsets.insert(p.off);
  }
  EXPECT_EQ(offsets.size(), 6144u);  // every slice start 0 .. 24572 occurs

  Fill(8, kRepeatCharFill, 4);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(buff().RandPosition(), block_);
}

TEST_F(DiskBufferTest, RandPositionRefusesARecordLongerThanTheBuffer) {
  Fill(16, kRepeatCharFill, 32);
  EXPECT_DEATH(buff().RandPosition(), "templong\\*4 <= \\(BufferWLength - BufferRecLen\\), file diskbuff");
}

}  // namespace
}  // namespace vt::stream
