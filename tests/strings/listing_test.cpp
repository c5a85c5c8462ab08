// The standalone listing of a module's main: its output and its exit codes.
#include "strings/standalone_listing.h"

#include "tests/support/strings_fixture.h"

namespace vt {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

const char* kSource = R"(module 0
0 "zero"
1 "Suite %d: "
2 "100%% of the tests:\n"
3 "The end\n"
module 5
0 "five"
1 "one"
2 "Processor tests"
3 "first name"
4 "second name"
)";

TEST_F(StringsTest, ListingPrintsTitleAndNamesThenEndsWith15) {
  const std::string path = WriteLanguage(kSource);
  const uint32_t names[] = {StringId(5, 3), StringId(5, 4), StringId(5, 99)};
  CaptureStdout();
  CaptureStderr();
  EXPECT_EQ(ListModuleTests(5, names, path.c_str()), 15);
  EXPECT_EQ(GetCapturedStderr(), "");
  // 0:1 needs an argument it is not given: it is printed as it stands.
  EXPECT_EQ(GetCapturedStdout(),
            "Suite %d: Processor tests\n100% of the tests:\n"
            "      first name\n      second name\n      zero\n\n\nThe end\n");
}

TEST_F(StringsTest, ListingWithoutLanguageFileEndsWith1) {
  const uint32_t names[] = {StringId(5, 3)};
  CaptureStdout();
  CaptureStderr();
  EXPECT_EQ(ListModuleTests(5, names, "/nonexistent/VOXSTR.LNG"), 1);
  EXPECT_EQ(GetCapturedStderr(),
            "File /nonexistent/VOXSTR.LNG not found\nError initializing international support.\n");
  EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(StringsTest, ListingWithoutTheModulesStringsEndsWith2) {
  const std::string path = WriteLanguage(kSource);
  const uint32_t names[] = {StringId(9, 3)};
  CaptureStdout();
  EXPECT_EQ(ListModuleTests(9, names, path.c_str()), 2);
  EXPECT_EQ(GetCapturedStdout(), "");
}

TEST_F(StringsTest, ListingFromTheBuiltFile) {
  const uint32_t names[] = {StringId(5, 11), StringId(5, 12)};
  CaptureStdout();
  EXPECT_EQ(ListModuleTests(5, names, VT_LANGUAGE_FILE), 15);
  const std::string out = GetCapturedStdout();
  EXPECT_NE(out.find("Processor tests\n"), std::string::npos) << out;
  EXPECT_NE(out.find("      String sort\n      Prime number sieve\n\n\n"), std::string::npos) << out;
}

TEST_F(StringsTest, ListingShowsCodePageTextsInUtf8) {
  const std::string path = WriteLanguage("module 0\n0 \"\"\n1 \"\"\n2 \"\"\n3 \"\"\nmodule 1\n0 \"\"\n1 \"\"\n2 \"Prüfungen\"\n3 \"Größe\"\n");
  const uint32_t names[] = {StringId(1, 3)};
  CaptureStdout();
  EXPECT_EQ(ListModuleTests(1, names, path.c_str()), 15);
  EXPECT_EQ(GetCapturedStdout(), "Prüfungen\n      Größe\n\n\n");
}

}  // namespace
}  // namespace vt
