// The country record a loaded object holds, and toupper and FormatDecSep over it.
#include "strings/locale.h"

#include "platform/dos/dos_country.h"
#include "tests/support/strings_fixture.h"

namespace vt {
namespace {

class LocaleTest : public StringsTest {
 protected:
  // Loads module 0 of a file and lends the object to the program, as message 51 does.
  const CountryInfo& Load(const std::string& path) {
    vantor_ = std::make_unique<StringObject>();
    EXPECT_EQ((*vantor_)->Init(1, path.c_str()), 1);
    data().ils.ilsVantorP = vantor_->far();
    return (*vantor_)->Header.Country;
  }
  const CountryInfo& LoadSource(const std::string& source) { return Load(WriteLanguage(source)); }
  uint16_t CurrentCountry() {
    Regs r;
    r.ax = 0x3800;
    r.ds = program_->data_segment();
    r.dx = uint16_t(offsetof(TestData, buffers));
    machine().Int(0x21, r);
    return r.bx;
  }
  void TearDown() override {
    vantor_.reset();
    StringsTest::TearDown();
  }
  std::unique_ptr<StringObject> vantor_;
};

TEST_F(LocaleTest, EnglishFileHoldsTheSystemsRecord) {
  const CountryInfo& c = Load(VT_LANGUAGE_FILE);
  EXPECT_STREQ(c.Decimal, ".");
  EXPECT_STREQ(c.TimeSep, ":");
  EXPECT_EQ(c.CaseMap, kCaseMap437);
  EXPECT_EQ(CurrentCountry(), 1);
}

TEST_F(LocaleTest, GermanFileOverridesTheFieldsItFlags) {
  const CountryInfo& c = Load(VT_LANGUAGE_FILE_DE);
  EXPECT_EQ(CurrentCountry(), 49);
  EXPECT_STREQ(c.Decimal, ",");
  EXPECT_STREQ(c.TimeSep, ".");  // the system's record for 49 has ":"
  EXPECT_STREQ(c.DateSep, ".");
  EXPECT_EQ(c.CaseMap, kCaseMap437);  // not flagged: the system's routine
}

TEST_F(LocaleTest, FileCanOnlySwitchTheCaseMapOff) {
  EXPECT_TRUE(LoadSource("set case_map none\nmodule 0\n0 \"x\"\n").CaseMap.IsNull());
  // A flagged address from a file means nothing: the system's routine stays.
  std::vector<uint8_t> file = CompileLanguage("set case_map none\nmodule 0\n0 \"x\"\n");
  Patch(file, 30 + offsetof(CountryInfo, CaseMap), FarProc{0x1234, 0x5678});
  EXPECT_EQ(Load(WriteFile(file)).CaseMap, kCaseMap437);
}

TEST_F(LocaleTest, UnknownCountryKeepsTheCurrentOneUnderTheFilesFlags) {
  const CountryInfo& c = LoadSource("country 999\nset decimal \";\"\nmodule 0\n0 \"x\"\n");
  EXPECT_EQ(CurrentCountry(), 1);
  EXPECT_STREQ(c.Decimal, ";");
  EXPECT_STREQ(c.TimeSep, ":");
}

TEST_F(LocaleTest, ToUpperWithoutStrings) {
  const struct {
    int16_t in, out;
  } cases[] = {{'a', 'A'}, {'z', 'Z'}, {'1', '1'}, {'A', 'A'}, {'{', '{'}, {'`', '`'}, {-1, -1}, {0x84, -124}};
  for (const auto& c : cases) EXPECT_EQ(toupper(c.in), c.out) << c.in;
}

TEST_F(LocaleTest, ToUpperThroughTheCountrysCaseMap) {
  Load(VT_LANGUAGE_FILE_DE);
  EXPECT_EQ(toupper(0x84), int16_t(int8_t(0x8E)));  // ä to Ä, negative as a signed byte
  EXPECT_EQ(toupper(0x85), 'A');                      // à has no capital of its own
  EXPECT_EQ(toupper('j'), 'J');
  EXPECT_EQ(toupper(-1), -1);
  LoadSource("set case_map none\nmodule 0\n0 \"x\"\n");
  EXPECT_EQ(toupper(0x84), -124);
}

TEST_F(LocaleTest, DecimalSeparatorOfTheLanguage) {
  char out[32];
  Load(VT_LANGUAGE_FILE_DE);
  EXPECT_EQ(FormatDecSep(out, sizeof out, "12%s50"), 5);
  EXPECT_STREQ(out, "12,50");
  FormatDecSepDigits(out, sizeof out, "12%s%02d", 5);
  EXPECT_STREQ(out, "12,05");
  Load(VT_LANGUAGE_FILE);
  FormatDecSep(out, sizeof out, "12%s50");
  EXPECT_STREQ(out, "12.50");
}

TEST_F(LocaleTest, DecimalSeparatorFormatsAreChecked) {
  char out[8];
  Load(VT_LANGUAGE_FILE_DE);
  FormatDecSep(out, sizeof out, "1%d%n");  // no "%s" for the separator: shown as it stands
  EXPECT_STREQ(out, "1%d%n");
  FormatDecSepDigits(out, sizeof out, "%s%s", 3);
  EXPECT_STREQ(out, "%s%s");
  EXPECT_EQ(FormatDecSep(out, sizeof out, "123456%s78"), 7);  // cut to the buffer
  EXPECT_STREQ(out, "123456,");
}

}  // namespace
}  // namespace vt
