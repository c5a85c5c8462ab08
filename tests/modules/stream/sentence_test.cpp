#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <string>

#include "stream_fixture.h"

namespace vt::stream {
namespace {

class SentenceTest : public StreamFixture {
 protected:
  void SetUp() override {
    StreamFixture::SetUp();
    block_ = Block(32768);
    buff().Init(32768, block_, 8192, kRandSentenceFill);
  }
  DiskBuffer& buff() { return data().DBuff; }
  std::string NounPhrase() {
    char phrase[kNounPhraseBytes];
    buff().GetNounPhrase(phrase);
    return phrase;
  }
  FarPtr block_;
};

TEST_F(SentenceTest, WordTablesHoldEveryWordWithDuplicates) {
  const WordTables& t = ModuleStatics().words;
  EXPECT_STREQ(memory().CString(t.Adjectives[0]), "azure");
  EXPECT_STREQ(memory().CString(t.Adjectives[48]), "yellow");
  EXPECT_STREQ(memory().CString(t.Nouns[66]), "PC");
  EXPECT_STREQ(memory().CString(t.Nouns[92]), "zoo");
  EXPECT_STREQ(memory().CString(t.Verbs[39]), "is looking at");
  EXPECT_STREQ(memory().CString(t.Verbs[42]), "is looking at");
  EXPECT_STREQ(memory().CString(t.Verbs[90]), "wrapped");
  EXPECT_STREQ(memory().CString(t.Names[10]), "Gerrold T. Wemby, Esq.");
  EXPECT_STREQ(memory().CString(t.ObjectConjunctions[6]), ", ");
  EXPECT_STREQ(memory().CString(t.EndingPunctuation[3]), ".\r\n\f\r\n     ");
  EXPECT_STREQ(memory().CString(t.EndingPunctuation[21]), " but ");
  EXPECT_EQ(buff().NounList.count, 93);
  EXPECT_EQ(buff().VerbList.count, 91);
  EXPECT_EQ(buff().EndingPunctuationList.count, 22);
}

TEST_F(SentenceTest, NounPhrasesTakeTheArticleOfTheirFirstLetter) {
  const std::regex article("^(an|a|the|some) (.*)$");
  bool saw_an = false, saw_some_adjective = false, saw_bare_name = false, saw_pc = false;
  for (int i = 0; i < 20000; ++i) {
    const std::string p = NounPhrase();
    std::smatch m;
    if (std::regex_match(p, m, article)) {
      const std::string rest = m[2];
      ASSERT_TRUE(std::islower(uint8_t(rest[0]))) << p;
      const bool vowel = std::string("aeiou").find(rest[0]) != std::string::npos;
      if (m[1] == "an") {
        ASSERT_TRUE(vowel) << p;
      }
      if (m[1] == "a") {
        ASSERT_FALSE(vowel) << p;
      }
      saw_an |= m[1] == "an";
      saw_some_adjective |= m[1] == "some" && rest.find(' ') != std::string::npos;
    } else {
      ASSERT_TRUE(std::isupper(uint8_t(p[0]))) << p;
      saw_bare_name |= p != "PC";
      saw_pc |= p == "PC";
    }
    ASSERT_EQ(p.find(" PC"), p.rfind(" PC")) << p;
    ASSERT_FALSE(std::regex_search(p, std::regex("^(an|a|the|some) PC$"))) << p;
  }
  EXPECT_TRUE(saw_an && saw_some_adjective && saw_bare_name && saw_pc);
}

TEST_F(SentenceTest, AnAdjectiveDecidesTheArticle) {
  int azure = 0;
  for (int i = 0; i < 200000 && azure < 3; ++i) {
    const std::string p = NounPhrase();
    if (p.find("azure ") == std::string::npos) continue;
    EXPECT_TRUE(p.rfind("an azure ", 0) == 0 || p.rfind("the azure ", 0) == 0 ||
                p.rfind("some azure ", 0) == 0)
        << p;
    ++azure;
  }
  EXPECT_EQ(azure, 3);
}

TEST_F(SentenceTest, SubjectsAreCapitalisedAndEndInABlank) {
  for (int i = 0; i < 2000; ++i) {
    char subject[kPieceBytes], verb[kPieceBytes], object[kPieceBytes];
    buff().GetSubject(subject);
    buff().GetVerb(verb);
    buff().GetObject(object);
    ASSERT_TRUE(std::isupper(uint8_t(subject[0]))) << subject;
    ASSERT_EQ(std::string(subject).back(), ' ');
    ASSERT_EQ(std::string(verb).back(), ' ');
    ASSERT_NE(std::string(object).back(), ' ');
  }
}

TEST_F(SentenceTest, FillsBeginWithASubjectAndCapitaliseAfterAnd) {
  const std::string text = Text(block_, 32768);
  EXPECT_TRUE(std::isupper(uint8_t(text[0])));
  int joins = 0;
  for (size_t at = text.find(", and "); at != std::string::npos && at + 6 < text.size();
       at = text.find(", and ", at + 1)) {
    EXPECT_TRUE(std::isupper(uint8_t(text[at + 6]))) << text.substr(at, 30);
    ++joins;
  }
  EXPECT_GT(joins, 0);

  // A short fill ends mid-sentence; the next one starts afresh with a subject, which is
  // what GetSubject draws from the same generator state.
  buff().Init(37, block_, 4, kRandSentenceFill);
  const RNG saved = ModuleStatics().rng;
  buff().FillBuffer();
  const std::string next = Text(block_, 37);
  ModuleStatics().rng = saved;
  char subject[kPieceBytes];
  buff().GetSubject(subject);
  const std::string s(subject);
  EXPECT_EQ(next.substr(0, std::min<size_t>(37, s.size())), s.substr(0, 37));
}

TEST(SentenceHelpers, CaseAndWords) {
  char text[32] = "";
  EXPECT_STREQ(AddWord(AddWord(text, "big"), "boat"), "big boat ");
  EXPECT_TRUE(IsLowercase("olive"));
  EXPECT_FALSE(IsLowercase("PC"));
  EXPECT_FALSE(IsLowercase(""));
  MakeCapital(text);
  EXPECT_STREQ(text, "Big boat ");
}

}  // namespace
}  // namespace vt::stream
