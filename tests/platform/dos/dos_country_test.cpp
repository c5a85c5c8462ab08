// DOS function 38h and the code page 437 case map.
#include "platform/dos/dos_country.h"

#include "tests/support/virtual_program.h"

namespace vt {
namespace {

class DosCountryTest : public testing_support::VirtualProgramTest {
 protected:
  void SetUp() override { Start(MachineProfile{}); }
  // 38h get into the data segment at DS:0000; BX (the code) or -AX on failure.
  int Get(uint16_t code, CountryInfo* out) {
    Regs r;
    r.ax = uint16_t(0x3800 | (code < 0xFF ? code : 0xFF));
    r.bx = code;
    r.ds = program_->data_segment();
    r.dx = 0;
    machine().Int(0x21, r);
    if (r.carry()) return -int(r.ax);
    *out = machine().memory().at<CountryInfo>(FarPtr{r.dx, r.ds});
    return r.bx;
  }
  bool Set(uint16_t code) {
    Regs r;
    r.ax = uint16_t(0x3800 | (code < 0xFF ? code : 0xFF));
    r.bx = code;
    r.dx = 0xFFFF;
    machine().Int(0x21, r);
    return !r.carry();
  }
  uint8_t CaseMap(uint8_t c) {
    Regs r;
    r.ax = c;
    EXPECT_TRUE(machine().code().FarCall<InterruptHandler>(kCaseMap437, r));
    return r.al();
  }
};

TEST_F(DosCountryTest, CurrentCountryStartsAsTheProfileSays) {
  CountryInfo c{};
  EXPECT_EQ(Get(0, &c), 1);
  EXPECT_STREQ(c.Decimal, ".");
  EXPECT_STREQ(c.TimeSep, ":");
  EXPECT_EQ(c.CaseMap, kCaseMap437);

  MachineProfile germany;
  germany.country = 49;
  Start(germany);
  EXPECT_EQ(Get(0, &c), 49);
  EXPECT_STREQ(c.Decimal, ",");

  MachineProfile unknown;
  unknown.country = 7;
  Start(unknown);
  EXPECT_EQ(Get(0, &c), 1);
}

TEST_F(DosCountryTest, SetChangesTheCurrentCountry) {
  CountryInfo c{};
  ASSERT_TRUE(Set(49));
  EXPECT_EQ(Get(0, &c), 49);
  EXPECT_STREQ(c.Decimal, ",");
  EXPECT_STREQ(c.DateSep, ".");
  EXPECT_STREQ(c.Currency, "DM");
  ASSERT_TRUE(Set(358));  // above 254: the code goes in BX
  EXPECT_EQ(Get(0, &c), 358);
  EXPECT_STREQ(c.TimeSep, ".");
}

TEST_F(DosCountryTest, AnyKnownCountryCanBeAskedFor) {
  CountryInfo c{};
  EXPECT_EQ(Get(44, &c), 44);
  EXPECT_EQ(uint8_t(c.Currency[0]), 0x9C);  // the pound sign of code page 437
  EXPECT_EQ(Get(0, &c), 1);                 // asking does not set
}

TEST_F(DosCountryTest, UnknownCountryFailsAndChangesNothing) {
  CountryInfo c{};
  EXPECT_EQ(Get(999, &c), -2);
  EXPECT_FALSE(Set(999));
  EXPECT_EQ(Get(0, &c), 1);
}

TEST_F(DosCountryTest, CaseMapUpperCasesCodePage437) {
  const struct {
    uint8_t in, out;
  } cases[] = {{0x84, 0x8E}, {0x81, 0x9A}, {0x94, 0x99}, {0x82, 0x90}, {0x87, 0x80}, {0xA4, 0xA5},
               {0x85, 'A'},  {0x8A, 'E'},  {0x97, 'U'},  {0x8E, 0x8E}, {0xE1, 0xE1}, {'a', 'a'}};
  for (const auto& c : cases) EXPECT_EQ(CaseMap(c.in), c.out) << int(c.in);
}

}  // namespace
}  // namespace vt
