// Lookups through the module's two pointers and the exchange over messages 50 and 51.
#include <cstring>

#include "framework/message.h"
#include "platform/runtime/format.h"
#include "strings/shell_string_objects.h"
#include "tests/support/strings_fixture.h"

namespace vt {
namespace {

// Module 8 with far fewer strings than the lookups below ask for.
const char* kSource = R"(module 0
0 "shell zero"
1 "one"
2 "two"
3 "three"
4 "four"
5 "five"
6 "OK"
7 "A cancel text well over twenty characters"
module 7
0 "seven zero"
module 8
0 "eight zero"
1 "eight one"
2 "KB/s"
)";

class ExchangeTest : public StringsTest {
 protected:
  void SetUp() override {
    StringsTest::SetUp();
    shell_ = std::make_unique<ShellStringObjects>();
    ASSERT_TRUE(shell_->Open(WriteLanguage(kSource).c_str()));
    data().handler.Init();
  }
  void TearDown() override {
    shell_.reset();
    StringsTest::TearDown();
  }
  MSG_HANDLER& handler() { return data().handler; }
  // The shell's answer to message 50: MSG_STRINGS received by the module.
  void ReceiveStrings(const std::string& text) {
    data().in.Id = MSG_STRINGS;
    std::strncpy(data().in.Text, text.c_str(), sizeof data().in.Text - 1);
    handler().ReceiveMsg(FarPtr{uint16_t(offsetof(TestData, in)), program_->data_segment()});
    ILS_SetStringPtrs(handler());
  }
  ILS& TestObject() { return machine().memory().at<ILS>(shell_->TestObject()); }

  std::unique_ptr<ShellStringObjects> shell_;
};

TEST_F(ExchangeTest, MessageFiftyAsksForTheModuleOnce) {
  ILS_BaseInit(handler(), 8);
  EXPECT_EQ(handler().OutMsg.Id, MSG_STRINGS_WANTED);
  EXPECT_STREQ(handler().OutMsg.Text, "8");
  EXPECT_EQ(data().ils.ilsBaseInit, 1);
}

TEST_F(ExchangeTest, MessageFiftyOneSetsBothPointersAndLoadsNoReply) {
  ILS_BaseInit(handler(), 8);
  ASSERT_TRUE(shell_->LoadTestModule(8));
  ReceiveStrings(shell_->ExchangeText());
  EXPECT_EQ(data().ils.ilsVantorP, shell_->VantorObject());
  EXPECT_EQ(data().ils.ilsTestsP, shell_->TestObject());
  EXPECT_EQ(handler().OutMsg.Id, MSG_STRINGS_WANTED);  // the reply to message 50 stays
  EXPECT_STREQ(GetStringText(StringId(8, 2)), "KB/s");
}

TEST_F(ExchangeTest, ModuleZeroComesFromTheShellWideObject) {
  ASSERT_TRUE(shell_->LoadTestModule(7));
  ReceiveStrings(shell_->ExchangeText());
  EXPECT_STREQ(GetStringText(StringId(0, 6)), "OK");
  EXPECT_EQ(TestObject().ModuleNr, 7);  // untouched
}

TEST_F(ExchangeTest, NumberOutOfRangeGivesTheFirstShellWideString) {
  ASSERT_TRUE(shell_->LoadTestModule(8));
  ReceiveStrings(shell_->ExchangeText());
  EXPECT_STREQ(GetStringText(StringId(8, 1000)), "shell zero");
  EXPECT_STREQ(GetStringText(StringId(0, 1000)), "shell zero");
}

TEST_F(ExchangeTest, AnotherModulesStringLoadsThatModule) {
  ASSERT_TRUE(shell_->LoadTestModule(8));
  ReceiveStrings(shell_->ExchangeText());
  EXPECT_STREQ(GetStringText(StringId(7, 0)), "seven zero");
  EXPECT_EQ(TestObject().ModuleNr, 7);
}

TEST_F(ExchangeTest, DialogTextsAreCopiedBounded) {
  ASSERT_TRUE(shell_->LoadTestModule(8));
  char* ok = data().buffers;
  char* cancel = data().buffers + 16;
  std::memset(data().buffers, '#', 64);
  const StringCopy copies[] = {{ok, 6, StringId(0, 6)}, {cancel, 20, StringId(0, 7)}};
  data().in.Id = MSG_STRINGS;
  std::strcpy(data().in.Text, shell_->ExchangeText().c_str());
  handler().ReceiveMsg(FarPtr{uint16_t(offsetof(TestData, in)), program_->data_segment()});
  ILS_SetStringInit(handler(), copies);
  EXPECT_STREQ(ok, "OK");
  EXPECT_STREQ(cancel, "A cancel text well o");  // 20 characters, then the NUL
  EXPECT_EQ(cancel[21], '#');
}

TEST_F(ExchangeTest, ShellTextsDoNotDisturbTheLentObjects) {
  ASSERT_TRUE(shell_->LoadTestModule(8));
  EXPECT_EQ(shell_->Text(StringId(7, 0)), "seven zero");
  EXPECT_EQ(shell_->Text(StringId(0, 6)), "OK");
  EXPECT_EQ(TestObject().ModuleNr, 8);
  EXPECT_EQ(shell_->Text(StringId(12, 0)), "");  // no such module
  EXPECT_FALSE(shell_->LoadTestModule(12));
}

TEST_F(ExchangeTest, ReopeningLetsTheLentObjectsGo) {
  ASSERT_TRUE(shell_->LoadTestModule(8));
  ASSERT_TRUE(shell_->Open(WriteLanguage(kSource).c_str()));
  EXPECT_EQ(TestObject().ModuleNr, -1);
  ASSERT_TRUE(shell_->LoadTestModule(7));
  EXPECT_EQ(shell_->Text(StringId(7, 0)), "seven zero");
}

TEST_F(StringsTest, HostileFormatsInALanguageFileAreShownAsText) {
  // Texts that a module uses as formats, written to do harm.
  const char* hostile[] = {"%n%n%n%n", "%s%s%s%s%s%s", "%99999999d", "%s %d %d %d", "%.9999999s",
                           "%*d", "%ls", "%", "%p%p", "%f"};
  std::string source = "module 0\n0 \"zero\"\nmodule 8\n";
  for (size_t i = 0; i < std::size(hostile); ++i) source += std::to_string(i) + " \"" + hostile[i] + "\"\n";
  ShellStringObjects shell;
  ASSERT_TRUE(shell.Open(WriteLanguage(source).c_str()));
  ASSERT_TRUE(shell.LoadTestModule(8));
  data().ils.ilsVantorP = shell.VantorObject();
  data().ils.ilsTestsP = shell.TestObject();
  for (size_t i = 0; i < std::size(hostile); ++i) {
    char out[128];
    // The arguments of a status line with repetitions: a name and two numbers.
    rt::FormatOrPlain(out, sizeof out, GetStringText(StringId(8, uint16_t(i))), "pass", int16_t(1), int16_t(3));
    EXPECT_STREQ(out, hostile[i]);
  }
}

}  // namespace
}  // namespace vt
