#include <gtest/gtest.h>

#include <map>

#include "shell/report/figure_marks.h"
#include "shell/report/results_table.h"
#include "shell/report/si_format.h"
#include "shell/texts/shell_texts.h"

namespace vt {
namespace {

constexpr uint32_t Id(uint32_t m, uint32_t n) { return m << 16 | n; }

// Plain values of the items as the table shows them: a KB/s is 1024 bytes, shown in
// bytes of 10^3, 10^6 ... per second; a ms in seconds; other units take a prefix word.
TEST(SiFormatTest, ItemsShowTheBytesAndSecondsTheyMean) {
  const struct {
    double plain;
    uint32_t unit_string;
    const char* item;
    const char* plain_unit;
    const char* number;
    const char* unit;
  } cases[] = {
      {532465.98, Id(8, 2), "KORVA STREAM003", "KB/s", "545", "MB/s"},  // 545.2e6 bytes, not 532e6
      {1193317, Id(11, 4), "KORVA MEMTIM019", "KB/s", "1.22", "GB/s"},
      {2486.73, Id(8, 2), "KORVA STREAM005", "KB/s", "2.55", "MB/s"},
      {976.5, Id(11, 4), "KORVA MEMTIM001", "KB/s", "1.00", "MB/s"},  // 999936: rounding carries
      {976, Id(11, 4), "KORVA MEMTIM001", "KB/s", "999", "kB/s"},
      {0.5, Id(8, 2), "KORVA STREAM005", "KB/s", "512", "B/s"},
      {1e30, Id(11, 4), "KORVA MEMTIM001", "KB/s", "1024000000", "YB/s"},  // beyond the largest prefix
      {2.96, Id(7, 3), "KORVA SEEKER001", "ms", "2.96", "ms"},
      {2960, Id(7, 4), "KORVA SEEKER003", "ms", "2.96", "s"},
      {0.05, Id(7, 3), "KORVA SEEKER001", "ms", "50.0", "\u00B5s"},
      {0, Id(7, 3), "KORVA SEEKER001", "ms", "0", "s"},
      {2906.12, Id(5, 3), "KORVA ALUSET007", "per second", "2.91", "k per second"},
      {17690935400, Id(10, 3), "KORVA GLYPHS003", "characters per second", "17.7", "G characters per second"},
      {42.5, 0, "KORVA TSTMOD001", "points", "42.5", "points"},
      {0.05, 0, "KORVA TSTMOD001", "points", "0.0500", "points"},  // no sub-unit prefix before a word
  };
  for (const auto& c : cases) {
    const auto s = ItemSiScale(c.plain, c.plain_unit, c.unit_string, c.item);
    ASSERT_TRUE(s) << c.item;
    EXPECT_EQ(SiNumber(c.plain, *s), c.number) << c.plain << " " << c.plain_unit;
    EXPECT_EQ(s->unit, c.unit) << c.plain << " " << c.plain_unit;
  }
  EXPECT_FALSE(ItemSiScale(16838656, "address", Id(11, 5), "KORVA MEMTIM003"));
}

TEST(SiFormatTest, OtherValuesOfARowTakeTheScaleOfTheFirst) {
  const auto s = ItemSiScale(2486.73, "KB/s", Id(8, 2), "KORVA STREAM005");
  ASSERT_TRUE(s);
  EXPECT_EQ(SiNumber(2351.2, *s), "2.41");
  EXPECT_EQ(SiNumber(10999.0, *s), "11.26");
  EXPECT_EQ(SiNumber(0.4, *s), "0.00");
}

// No value of the table is a prefix-less number of more than four digits.
TEST(SiFormatTest, NoLargeNumberWithoutAPrefix) {
  for (double v = 1; v < 1e20; v *= 3.7) {
    for (const bool attached : {true, false}) {
      const SiScale s = ChooseSiScale(v, attached ? "B/s" : "per second", attached, UnitSymbols{});
      const std::string n = SiNumber(v, s);
      EXPECT_LE(n.find('.') == std::string::npos ? n.size() : n.find('.'), 3u) << v << " " << n;
    }
  }
}

// Texts of a language that spells its units its own way.
class OwnUnits : public ShellStrings {
 public:
  std::map<uint16_t, std::string> texts{{text::kBytesPerSecondStem, "Byte/s"},
                                        {text::kSecondsStem, "sek"},
                                        {text::kSiPrefixes, "n u m K M G T P E Z Y"},
                                        {text::kCoarseCounts, "grob: %s Schritte zu %s"}};
  FarPtr VantorObject() override { return {}; }
  FarPtr TestObject() override { return {}; }
  bool LoadTestModule(int16_t) override { return true; }
  std::string Text(uint32_t id) override { return id >> 16 ? "" : texts[uint16_t(id)]; }
};

// The language gives every symbol the table writes: the stems and the prefixes, in the
// values and in the notes. A prefix list that does not name all eleven keeps SI's.
TEST(SiFormatTest, TheLanguageSpellsTheUnitsAndPrefixes) {
  OwnUnits strings;
  const ShellTexts texts(&strings);
  const UnitSymbols symbols = UnitSymbols::Of(texts);
  EXPECT_EQ(ItemSiScale(532465.98, "KB/s", Id(8, 2), "KORVA STREAM003", symbols)->unit, "MByte/s");
  EXPECT_EQ(ItemSiScale(0.05, "ms", Id(7, 3), "KORVA SEEKER001", symbols)->unit, "usek");
  EXPECT_EQ(ItemSiScale(2906.12, "pro Sekunde", Id(5, 3), "KORVA ALUSET007", symbols)->unit, "K pro Sekunde");

  RunRecord record({{"profile", "default"}}, 1, texts);
  TestRun t;
  t.group = "MEMTIM";
  t.outcome.id = "KORVA MEMTIM019";
  t.outcome.results = 1;
  ResultItem item;
  item.test = item.id = "KORVA MEMTIM019";
  item.name = "Graphics memory read";
  item.unit_string = Id(11, 4);
  item.has_value = true;
  item.value = 1193317;
  item.basis = rt::ResultBasis{10, "timer count", 1 / 1193182.0};
  t.items.push_back(item);
  record.Add(t);
  const std::string table = ResultsTable(record, 1, texts);
  EXPECT_NE(table.find("1.22 GByte/s"), std::string::npos) << table;
  EXPECT_NE(table.find("[grob: 10 Schritte zu 838 nsek]"), std::string::npos) << table;

  strings.texts[text::kSiPrefixes] = "x y z Q R S";
  EXPECT_EQ(ItemSiScale(532465.98, "KB/s", Id(8, 2), "KORVA STREAM003", UnitSymbols::Of(texts))->unit, "MByte/s");
  EXPECT_EQ(Resolution(1 / 1193182.0, UnitSymbols::Of(texts)), "838 nsek");
}

}  // namespace
}  // namespace vt
