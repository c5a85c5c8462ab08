// The built language files: every string the modules name, in both languages, takes
// the arguments its callers give and fits the buffer it is copied into.
#include <cstring>

#include "platform/runtime/format.h"
#include "tests/support/strings_fixture.h"

namespace vt {
namespace {

enum Arg { S, I };

struct FormatUse {
  uint16_t module, number;
  std::vector<Arg> args;
};

// Every string used as a format, with the kinds of the arguments its caller passes.
const FormatUse kFormats[] = {
    {0, 1, {}},           {0, 2, {}},           {0, 3, {}},           {5, 15, {S}},         {5, 16, {S}},
    {5, 18, {S}},         {5, 19, {S}},         {7, 8, {I}},          {7, 14, {S}},         {7, 15, {S, I, I}},
    {7, 19, {I}},         {7, 23, {I, I}},      {7, 24, {I}},         {7, 25, {I, S, I}},   {7, 26, {I, S, I, I}},
    {8, 153, {S, I, I}},  {8, 155, {I, S}},     {8, 156, {I}},        {8, 161, {I}},        {8, 162, {I}},
    {9, 13, {S}},         {9, 19, {I}},         {10, 9, {S}},         {10, 15, {I}},        {11, 41, {S}},
    {11, 53, {S}},
    // The shell's own texts.
    {0, 21, {S}},         {0, 22, {S}},         {0, 24, {I, I}},      {0, 27, {S}},         {0, 50, {S}},
    {0, 75, {I, I}},      {0, 76, {S}},         {0, 77, {S}},         {0, 87, {S}},         {0, 88, {S, S}},
    {0, 89, {I, I}},      {0, 92, {S}},         {0, 98, {S, S}},      {0, 99, {S}},         {0, 101, {S, S}},
    {0, 102, {S}},        {0, 103, {S}},        {0, 104, {S}},        {0, 109, {S, S}},     {0, 110, {S}},
    {0, 112, {S}},        {0, 113, {S}},        {0, 114, {S, S}},     {0, 115, {S, S}},     {0, 117, {S}},
    {0, 118, {S}},        {0, 122, {S, S}},     {0, 123, {S}},        {0, 124, {S}},        {0, 125, {S, S}},
    {0, 126, {S}},        {0, 127, {S}},        {0, 128, {S, S}},     {0, 133, {S}},        {0, 134, {S}},
    {0, 139, {S}},        {0, 140, {S}},        {0, 141, {S}},        {0, 142, {}},         {0, 143, {S, S}},
    {0, 144, {S}},        {0, 145, {S, S, S}},  {0, 146, {S}},        {0, 153, {S, S}},     {0, 166, {S}},
    {0, 167, {S, S}},     {0, 168, {S, S}},     {0, 170, {I}},        {0, 171, {I}},        {0, 172, {I}},
    {0, 173, {I}},        {0, 174, {I}},
};

// Dialog texts and message lines: the most characters their buffers take.
const struct {
  uint16_t module, number, max;
} kBounded[] = {{0, 6, 6},    {0, 7, 20},   {7, 9, 40},   {7, 10, 40},  {7, 11, 30},  {7, 12, 30},
                {7, 13, 30},  {7, 18, 40},  {7, 19, 40},  {7, 20, 40},  {7, 21, 40},  {8, 150, 40},
                {8, 151, 40}, {8, 152, 40}, {8, 160, 40}, {8, 161, 40}, {8, 162, 40}, {8, 164, 40},
                {9, 16, 10},  {9, 17, 10},  {9, 18, 10},  {10, 11, 80}, {10, 12, 80}, {10, 13, 80},
                {10, 14, 80}};

// Strings per module 0 to 12.
const uint16_t kCounts[] = {188, 0, 0, 16, 0, 24, 0, 27, 165, 21, 17, 58, 12};

class LanguageFileTest : public StringsTest, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    StringsTest::SetUp();
    vantor_ = std::make_unique<StringObject>();
    tests_ = std::make_unique<StringObject>();
    ASSERT_EQ((*vantor_)->Init(1, GetParam()), 1);
  }
  void TearDown() override {
    tests_.reset();
    vantor_.reset();
    StringsTest::TearDown();
  }
  // A string as its callers see it (the text of a format, unformatted).
  std::string Get(uint16_t module, uint16_t number) {
    if (module == 0) return Text((*vantor_)->GetString(StringId(0, number)));
    if ((*tests_)->ModuleNr != module) {
      EXPECT_EQ((*tests_)->LoadModule(vantor_->far(), int16_t(module)), 1);
    }
    return Text((*tests_)->GetString(StringId(module, number)));
  }
  std::unique_ptr<StringObject> vantor_, tests_;
};

TEST_P(LanguageFileTest, EveryModuleHasItsStrings) {
  ASSERT_EQ((*vantor_)->Header.NumModules, std::size(kCounts));
  for (uint16_t m = 0; m < std::size(kCounts); ++m)
    EXPECT_EQ((*vantor_)->ModuleNumStrings(int16_t(m)), kCounts[m]) << m;
}

TEST_P(LanguageFileTest, FormatsTakeTheirCallersArguments) {
  for (const FormatUse& use : kFormats) {
    std::vector<rt::FormatArg> args;
    for (Arg a : use.args) args.push_back(a == S ? rt::FormatArg("text") : rt::FormatArg(int16_t(7)));
    char out[256];
    const std::string fmt = Get(use.module, use.number);
    EXPECT_GE(rt::FormatChecked(out, sizeof out, fmt.c_str(), args), 0) << use.module << ":" << use.number << " " << fmt;
  }
}

TEST_P(LanguageFileTest, CopiedTextsFitTheirBuffers) {
  for (const auto& b : kBounded) {
    // A "%d" or "%c" in a message line stands for one or two characters.
    EXPECT_LE(Get(b.module, b.number).size(), b.max) << b.module << ":" << b.number;
  }
}

TEST_P(LanguageFileTest, RundownTextsFitTheScreenAndEndInDollar) {
  const struct {
    uint16_t number;
    size_t length;
  } printed[] = {{1, 41}, {3, 36}, {4, 36}, {5, 22}, {6, 15}, {7, 36}};
  for (const auto& p : printed) EXPECT_EQ(Get(12, p.number).size(), p.length) << "12:" << p.number;
  for (uint16_t n = 1; n <= 9; ++n) {
    const std::string text = Get(12, n);
    EXPECT_EQ(text.find('$'), text.size() - 1) << "12:" << n;
  }
  EXPECT_GE(Get(12, 8).size(), Get(12, 5).size());  // the file label covers BoxLeft's length
  EXPECT_EQ(Get(12, 10).size(), 1u);
  EXPECT_EQ(Get(12, 11).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, LanguageFileTest, testing::Values(VT_LANGUAGE_FILE, VT_LANGUAGE_FILE_DE));

}  // namespace
}  // namespace vt
