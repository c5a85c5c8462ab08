#include <gtest/gtest.h>

#include "platform/runtime/format.h"

namespace vt::rt {
namespace {

TEST(FormatTest, ConversionsFollowTheSixteenBitLibrary) {
  char out[64];
  struct Case {
    int length;
    std::string text;
  };
  auto run = [&](int n) { return Case{n, out}; };
  EXPECT_EQ(run(Format(out, sizeof out, "%p", FarPtr{})).text, "0000:0000");
  EXPECT_EQ(run(Format(out, sizeof out, "%p", FarPtr{0x0004, 0x5A2C})).text, "5A2C:0004");
  EXPECT_EQ(run(Format(out, sizeof out, "%d", 40000)).text, "-25536");
  EXPECT_EQ(run(Format(out, sizeof out, "%u", 70000)).text, "4464");
  EXPECT_EQ(run(Format(out, sizeof out, "%lu", 4294967295u)).text, "4294967295");
  EXPECT_EQ(run(Format(out, sizeof out, "%ld", -5)).text, "-5");
  EXPECT_EQ(run(Format(out, sizeof out, "%s %lu", "KORVA ALUSET007", 500u)).text, "KORVA ALUSET007 500");
  EXPECT_EQ(run(Format(out, sizeof out, "%-6s|%5.2f|%%|%c", "ab", 3.14159, 'x')).text, "ab    | 3.14|%|x");
  EXPECT_EQ(run(Format(out, sizeof out, "%lx", 0x9ff00004u)).text, "9ff00004");
  Case c = run(Format(out, sizeof out, "12%s50", ","));
  EXPECT_EQ(c.length, 5);
  EXPECT_EQ(c.text, "12,50");
}

TEST(FormatTest, AFormatThatDoesNotFitItsArgumentsIsRefused) {
  char out[32] = "untouched";
  const char* hostile[] = {"%s", "%d %d", "%n", "%*d", "%q", "%s%s%s%s", "trailing %"};
  for (const char* fmt : hostile) {
    EXPECT_EQ(Format(out, sizeof out, fmt, 7), -1) << fmt;
    EXPECT_STREQ(out, "untouched") << fmt;
  }
  EXPECT_EQ(Format(out, sizeof out, "no conversion", 7), -1);
  EXPECT_EQ(Format(out, sizeof out, "%d", "text"), -1);
  EXPECT_EQ(Format(out, sizeof out, "%p", 5), -1);
  EXPECT_EQ(FormatOrPlain(out, sizeof out, "%s%n%s", 3), 6);
  EXPECT_STREQ(out, "%s%n%s");
}

TEST(FormatTest, OutputIsCutAtTheCapacity) {
  char out[8];
  EXPECT_EQ(Format(out, sizeof out, "%s", "0123456789"), 7);
  EXPECT_STREQ(out, "0123456");
  EXPECT_EQ(Format(out, sizeof out, "%600d", 1), -1);  // width beyond what a field holds
}

TEST(ScanTest, ReadsWhatFormatPrints) {
  char name[20];
  FarPtr argv{}, env{};
  EXPECT_EQ(Scan("FPUMILL.EXE 1A2B:0010 0000:0000", "%s %p %p", ScanText{name, sizeof name}, &argv, &env), 3);
  EXPECT_STREQ(name, "FPUMILL.EXE");
  EXPECT_EQ(argv, (FarPtr{0x0010, 0x1A2B}));
  EXPECT_TRUE(env.IsNull());

  uint32_t value = 0;
  EXPECT_EQ(Scan("  9ff00004", "%lx", &value), 1);
  EXPECT_EQ(value, 0x9ff00004u);
  EXPECT_EQ(Scan("123456789abc", "%lx", &value), 1);
  EXPECT_EQ(value, 0xFFFFFFFFu) << "too large for 32 bits";
  int16_t small = 0;
  EXPECT_EQ(Scan("-12", "%d", &small), 1);
  EXPECT_EQ(small, -12);
  EXPECT_EQ(Scan("", "%d", &small), -1);
  EXPECT_EQ(Scan("x", "%d", &small), 0);
}

TEST(ScanTest, SixtyFourBitFiguresCrossWhole) {
  char text[40];
  const uint64_t big = 8600000000ull;  // above 2^32: a figure of a fast host
  ASSERT_GT(Format(text, sizeof text, "%s %llu", "KORVA PIXELS004", big), 0);
  EXPECT_STREQ(text, "KORVA PIXELS004 8600000000");
  uint64_t back = 0;
  EXPECT_EQ(Scan(text + 16, "%llu", &back), 1);
  EXPECT_EQ(back, big);
  ASSERT_GT(Format(text, sizeof text, "%llu", uint64_t(4294967295u)), 0);
  EXPECT_STREQ(text, "4294967295") << "the same text as %lu where it fits";
  EXPECT_EQ(Scan("99999999999999999999999", "%llu", &back), 1);
  EXPECT_EQ(back, ~0ull) << "saturates at 2^64 - 1";
  EXPECT_LT(Format(text, sizeof text, "%llf", 1.0), 0) << "ll only on integers";
}

TEST(ScanTest, ATextLongerThanItsBufferIsNotAssigned) {
  char name[8];
  FarPtr p{};
  EXPECT_EQ(Scan("VERYLONGNAME.EXE 0000:0000", "%s %p", ScanText{name, sizeof name}, &p), 0);
}

}  // namespace
}  // namespace vt::rt
