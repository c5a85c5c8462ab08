#pragma once
// A test module loaded by the real shell on a machine of the test's own profile: the
// built language file, a scripted policy, and the module's replies as they came.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/program.h"
#include "shell/run/shell.h"
#include "shell/texts/language_strings.h"
#include "tests/support/scripted_policy.h"
#include "tests/support/shell_replies.h"

namespace vt::testing_support {

template <class Policy>
class ModuleHarnessWith : public testing::Test {
 protected:
  // Makes the machine and loads module `group` from the program directory.
  void Start(const MachineProfile& profile, const std::string& group) {
    MakeShell(profile, Machine::ProgramDirectory() + "/VOXSTR.LNG");
    Load(LoadedModule::PathFor(Machine::ProgramDirectory(), group));
  }
  // The machine and a shell with the language file `language`, no module yet; a test
  // that made one before starts afresh.
  void MakeShell(const MachineProfile& profile, const std::string& language) {
    Reset();
    program_ = std::make_unique<rt::ProgramContext>(sizeof(ShellData), Machine::Create(profile));
    strings_ = std::make_unique<LanguageStrings>();
    ASSERT_TRUE(strings_->Open(language)) << language;
    shell_ = std::make_unique<Shell>(*program_, policy_, strings_.get(), nullptr);
  }
  void Load(const std::string& module_path) {
    std::string error;
    ASSERT_TRUE(shell_->LoadModule(module_path, &error)) << error;
  }
  // A first run's strings exchange, through a test that ends at once; the transcript
  // starts after it.
  void ExchangeStrings(const std::string& test) {
    shell_->RunTest(test);
    shell_->ClearTranscript();
  }
  void TearDown() override { Reset(); }
  void Reset() {
    shell_.reset();
    strings_.reset();
    program_.reset();
  }

  Machine& machine() { return program_->machine(); }
  std::vector<ShellEvent> StepReplies() const { return vt::StepReplies(*shell_); }
  std::vector<int16_t> StepReplyIds() const { return vt::StepReplyIds(*shell_); }
  // The ids of every reply in the transcript.
  std::vector<int16_t> ReplyIds() const {
    std::vector<int16_t> ids;
    for (const auto& e : shell_->transcript())
      if (!e.request) ids.push_back(e.id);
    return ids;
  }
  const ResultItem* Item(const std::string& id) const { return FindItem(*shell_, id); }
  // The text of the module's last result reply; "" when there was none.
  std::string ResultText() const {
    std::string text;
    for (const auto& e : StepReplies())
      if (e.id == MSG_RESULT) text = e.text;
    return text;
  }

  // Runs `test`, which must end with the module's done reply and its lent blocks back:
  // with a result when `reason` is null, else not applicable for that reason and without
  // one.
  void ExpectAppliesUnlessFor(const std::string& test, const char* reason) {
    const TestOutcome outcome = shell_->RunTest(test).outcome;
    EXPECT_TRUE(outcome.Acceptable());
    EXPECT_EQ(shell_->lent_blocks(), 0u);
    EXPECT_EQ(StepReplyIds().back(), MSG_DONE);
    if (reason) {
      EXPECT_EQ(outcome.not_applicable, reason);
      EXPECT_EQ(ResultText(), "");
      EXPECT_EQ(outcome.last_status, reason);
    } else {
      EXPECT_EQ(outcome.not_applicable, "");
      EXPECT_NE(ResultText(), "");
    }
  }

  Policy policy_;
  std::unique_ptr<rt::ProgramContext> program_;
  std::unique_ptr<LanguageStrings> strings_;
  std::unique_ptr<Shell> shell_;
};

class ModuleHarness : public ModuleHarnessWith<ScriptedPolicy> {};

}  // namespace vt::testing_support
