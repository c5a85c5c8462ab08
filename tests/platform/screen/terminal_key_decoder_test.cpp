#include "platform/screen/terminal_key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vt {
namespace {

std::vector<uint16_t> Decode(const std::string& bytes, bool quiet_after = true) {
  TerminalKeyDecoder decoder;
  std::vector<uint16_t> keys;
  for (char c : bytes) decoder.Feed(uint8_t(c), keys);
  if (quiet_after) decoder.Flush(keys);
  return keys;
}

TEST(TerminalKeyDecoderTest, BytesBecomeKeystrokes) {
  const struct {
    const char* bytes;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"y", {0x1579}},
      {"Y", {0x1559}},
      {"j", {0x246A}},
      {"N", {0x314E}},
      {" 1!", {0x3920, 0x0231, 0x0221}},
      {"\r", {0x1C0D}},
      {"\x7f", {0x0E08}},
      {"\t", {0x0F09}},
      {"\x03", {0x2E03}},  // Ctrl-C as a key (when the terminal passes it)
      {"\x1b[A\x1b[D", {0x4800, 0x4B00}},
      {"\x1bOP\x1b[21~", {0x3B00, 0x4400}},
      {"\x1b[99~x", {0x2D78}},  // an unknown sequence is dropped
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.bytes;
}

TEST(TerminalKeyDecoderTest, EscIsAKeyOnlyOnceNoSequenceFollows) {
  EXPECT_TRUE(Decode("\x1b", false).empty()) << "may still start a sequence";
  EXPECT_EQ(Decode("\x1b"), std::vector<uint16_t>{0x011B});
  EXPECT_EQ(Decode("\x1b\x1b"), (std::vector<uint16_t>{0x011B, 0x011B}));
  EXPECT_EQ(Decode("\x1by"), (std::vector<uint16_t>{0x011B, 0x1579}));
  EXPECT_EQ(Decode("\x1b["), (std::vector<uint16_t>{0x011B, 0x1A5B}));
}

}  // namespace
}  // namespace vt
