// The language compiler: sources it refuses, code page conversion, and files that
// print back into sources compiling to the same bytes.
#include <fstream>
#include <sstream>

#include "lang/lngc/lng_reader.h"
#include "lang/lngc/lng_writer.h"
#include "lang/lngc/source_parser.h"
#include "lang/lngc/source_writer.h"
#include "tests/support/strings_fixture.h"

namespace vt::lngc {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string ErrorOf(const std::string& source) {
  std::string error;
  EXPECT_FALSE(ParseSource(source, &error)) << source;
  return error;
}

TEST(LngcTest, RefusesBrokenSources) {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"module 0\n1 \"x\"\n", "line 2: string 0:1 out of order; 0:0 comes next"},
      {"0 \"x\"\n", "line 1: a string needs a module line before it"},
      {"module 2\nmodule 1\n", "line 2: modules must come in rising order"},
      {"module 0\n0 \"a\\q\"\n", "line 2: unknown escape \\q"},
      {"module 0\n0 \"a\\x00\"\n", "line 2: a text cannot hold a NUL"},
      {"module 0\n0 \"price in \xE2\x82\xAC\"\n", "line 2: \"\xE2\x82\xAC\" has no place in code page 437"},
      {"module 0\n0 \"open\n", "line 2: the text has no closing quote"},
      {"module 0\n0 \"x\" y\n", "line 2: unexpected text after the line's end"},
      {"set case_map 1234\n", "line 1: case_map takes only `none`: a file cannot name a routine"},
      {"set decimal \",,\"\n", "line 1: a separator is one character"},
      {"set decimal \",\"\nset decimal \".\"\n", "line 2: country field \"decimal\" set twice"},
      {"module 0\n  \"more\"\n", "line 2: a continued text needs a string before it"},
      {"# nothing\n", "no modules"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.source), c.error) << c.source;
}

TEST(LngcTest, TextsBecomeCodePage437) {
  std::string error;
  auto src = ParseSource("module 0\n0 \"\xC3\xA4\xE2\x95\x94\\xFF\\n\\\"\" # comment\n  \"+\"\n", &error);
  ASSERT_TRUE(src) << error;
  EXPECT_EQ(src->modules[0][0], "\x84\xC9\xFF\n\"+");
}

TEST(LngcTest, ModulePoolOver64KiBIsRefused) {
  LanguageSource src;
  src.modules.push_back({std::string(40000, 'a'), std::string(30000, 'b')});
  std::string error;
  EXPECT_FALSE(BuildLanguageFile(src, &error));
  EXPECT_EQ(error, "module 0 holds more than 65535 bytes of text");
}

TEST(LngcTest, LanguagesPrintBackToTheSameFile) {
  for (const char* name : {"/en.lng", "/de.lng"}) {
    std::string error;
    auto src = ParseSource(ReadText(std::string(VT_LANG_SOURCES) + name), &error);
    ASSERT_TRUE(src) << name << ": " << error;
    auto file = BuildLanguageFile(*src, &error);
    ASSERT_TRUE(file) << error;
    auto read = ReadLanguageFileBytes(*file, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_TRUE(read->checksum_ok);
    auto again = ParseSource(WriteSource(read->source), &error);
    ASSERT_TRUE(again) << name << ": " << error;
    EXPECT_EQ(BuildLanguageFile(*again, &error), file) << name;
  }
}

TEST(LngcTest, ReaderRefusesFilesThatAreNot) {
  std::string error;
  std::vector<uint8_t> file = CompileLanguage("module 0\n0 \"a\"\n1 \"b\"\n");
  std::vector<uint8_t> cut(file.begin(), file.end() - 1);
  EXPECT_FALSE(ReadLanguageFileBytes(cut, &error));
  EXPECT_EQ(error, "tables or pool run past the end of the file");
  Patch<uint32_t>(file, 76 + 2 + 4, 9);  // string 1 past the 4-byte pool
  EXPECT_FALSE(ReadLanguageFileBytes(file, &error));
  EXPECT_EQ(error, "string 1 starts outside the pool");
}

}  // namespace
}  // namespace vt::lngc
