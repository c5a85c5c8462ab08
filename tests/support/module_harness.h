#pragma once
// A test module loaded by the real shell on a machine of the test's own profile: the
// built language file, a scripted policy, and the module's replies as they came.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/program.h"
#include "shell/language_strings.h"
#include "shell/shell.h"
#include "tests/shell/shell_replies.h"

namespace vt::testing_support {

class ModuleHarness : public testing::Test {
 protected:
  // Makes the machine and loads module `group` from the program directory.
  void Start(const MachineProfile& profile, const std::string& group) {
    program_ = std::make_unique<rt::ProgramContext>(sizeof(ShellData), Machine::Create(profile));
    strings_ = std::make_unique<LanguageStrings>();
    ASSERT_TRUE(strings_->Open(Machine::ProgramDirectory() + "/VOXSTR.LNG"));
    shell_ = std::make_unique<Shell>(*program_, policy_, strings_.get(), nullptr);
    std::string error;
    ASSERT_TRUE(shell_->LoadModule(LoadedModule::PathFor(Machine::ProgramDirectory(), group), &error)) << error;
  }
  void TearDown() override {
    shell_.reset();
    strings_.reset();
    program_.reset();
  }

  Machine& machine() { return program_->machine(); }
  std::vector<ShellEvent> StepReplies() const { return vt::StepReplies(*shell_); }
  std::vector<int16_t> StepReplyIds() const { return vt::StepReplyIds(*shell_); }
  const ResultItem* Item(const std::string& id) const { return FindItem(*shell_, id); }
  // The text of the module's last result reply; "" when there was none.
  std::string ResultText() const {
    std::string text;
    for (const auto& e : StepReplies())
      if (e.id == MSG_RESULT) text = e.text;
    return text;
  }

  ScriptedPolicy policy_;
  std::unique_ptr<rt::ProgramContext> program_;
  std::unique_ptr<LanguageStrings> strings_;
  std::unique_ptr<Shell> shell_;
};

}  // namespace vt::testing_support
