// The emulator against the host's double arithmetic: the basic operations and sqrt are
// correctly rounded on both and must agree bit for bit; the math functions within one
// unit in the last place of the host's libm.
#include "children/fpumill/soft_float_unit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vt::fpumill {
namespace {

uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }
double Real(uint64_t b) { return std::bit_cast<double>(b); }

// Distance in units of the last place between two finite doubles of the same sign.
int64_t UlpDistance(double a, double b) { return std::llabs(int64_t(Bits(a)) - int64_t(Bits(b))); }

struct Pair {
  double a, b;
};

TEST(SoftFloatUnit, BasicOperationsMatchTheHostBitForBit) {
  SoftFloatUnit unit;
  const Pair cases[] = {{1234.56789, 9876.54321}, {0.1, 0.2}, {-3.5, 1e-300}, {1e308, 10.0},
                        {2.2250738585072014e-308, 3.0}, {5e-324, 0.5}, {-0.0, 0.0}, {7.0, -0.0}};
  for (const Pair& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
    EXPECT_EQ(unit.Add(Bits(c.a), Bits(c.b)), Bits(c.a + c.b));
    EXPECT_EQ(unit.Sub(Bits(c.a), Bits(c.b)), Bits(c.a - c.b));
    EXPECT_EQ(unit.Mul(Bits(c.a), Bits(c.b)), Bits(c.a * c.b));
    if (c.b != 0) {
      EXPECT_EQ(unit.Div(Bits(c.a), Bits(c.b)), Bits(c.a / c.b));
    }
    if (c.a >= 0) {
      EXPECT_EQ(unit.Sqrt(Bits(c.a)), Bits(std::sqrt(c.a)));
    }
  }
}

TEST(SoftFloatUnit, MathFunctionsAgreeWithTheHostWithinOneUlp) {
  SoftFloatUnit unit;
  using Soft = uint64_t (SoftFloatUnit::*)(uint64_t);
  using Host = double (*)(double);
  const struct {
    const char* name;
    Soft soft;
    Host host;
    double argument;
  } cases[] = {
      {"log", &SoftFloatUnit::Log, std::log, 1234.56789}, {"log", &SoftFloatUnit::Log, std::log, 1e-310},
      {"exp", &SoftFloatUnit::Exp, std::exp, 0.123456789}, {"exp", &SoftFloatUnit::Exp, std::exp, -700.0},
      {"sin", &SoftFloatUnit::Sin, std::sin, 1234.56789},  {"sin", &SoftFloatUnit::Sin, std::sin, 1e22},
      {"sinh", &SoftFloatUnit::Sinh, std::sinh, 700.0},    {"sinh", &SoftFloatUnit::Sinh, std::sinh, -0.5},
      {"asin", &SoftFloatUnit::Asin, std::asin, 0.123456789}, {"asin", &SoftFloatUnit::Asin, std::asin, -1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << "(" << c.argument << ")");
    EXPECT_LE(UlpDistance(Real((unit.*c.soft)(Bits(c.argument))), c.host(c.argument)), 1);
  }
}

TEST(SoftFloatUnit, SpecialResultsArePackedAsTheHostPacksThem) {
  SoftFloatUnit unit;
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(unit.Exp(Bits(1000.0)), Bits(inf));  // overflow
  EXPECT_EQ(unit.Exp(Bits(-inf)), Bits(0.0));
  EXPECT_EQ(unit.Sqrt(Bits(-0.0)), Bits(-0.0));
  EXPECT_TRUE(std::isnan(Real(unit.Log(Bits(-1.0)))));
  EXPECT_TRUE(std::isnan(Real(unit.Add(Bits(inf), Bits(-inf)))));
  EXPECT_EQ(unit.Div(Bits(1.0), Bits(-0.0)), Bits(-inf));
  // Gradual underflow: the result is rounded as a subnormal, not at 53 bits.
  EXPECT_EQ(unit.Mul(Bits(3e-310), Bits(0.3)), Bits(3e-310 * 0.3));
  EXPECT_EQ(unit.Div(Bits(5e-324), Bits(2.0)), Bits(0.0));
}

TEST(SoftFloatUnit, WidensSinglePrecisionExactly) {
  const float cases[] = {700.0f, -1.5f, 0.0f, -0.0f, 1e-45f, 1.17549435e-38f, 3.4028235e38f,
                         std::numeric_limits<float>::infinity()};
  for (const float f : cases) {
    SCOPED_TRACE(f);
    EXPECT_EQ(SoftFloatUnit::Widen(std::bit_cast<uint32_t>(f)), Bits(double(f)));
  }
}

}  // namespace
}  // namespace vt::fpumill
