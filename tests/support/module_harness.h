#pragma once
// A test module loaded by the real shell on a machine of the test's own profile: the
// built language file, a scripted policy, and the module's replies as they came.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/program.h"
#include "shell/shell.h"
#include "strings/shell_string_objects.h"

namespace vt::testing_support {

// The shell's strings from the build's language file.
class FileStrings : public ShellStrings {
 public:
  bool Open(const std::string& path) { return objects_.Open(path.c_str()); }
  FarPtr VantorObject() override { return objects_.VantorObject(); }
  FarPtr TestObject() override { return objects_.TestObject(); }
  bool LoadTestModule(int16_t module) override { return objects_.LoadTestModule(module); }
  std::string Text(uint32_t id) override { return objects_.Text(id); }

 private:
  ShellStringObjects objects_;
};

class ModuleHarness : public testing::Test {
 protected:
  // Makes the machine and loads module `group` from the program directory.
  void Start(const MachineProfile& profile, const std::string& group) {
    program_ = std::make_unique<rt::ProgramContext>(sizeof(ShellData), Machine::Create(profile));
    strings_ = std::make_unique<FileStrings>();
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
  // The module's replies to MSG_RUN_TEST and MSG_CANCEL_TEST, in order.
  std::vector<ShellEvent> StepReplies() const {
    std::vector<ShellEvent> replies;
    const auto& t = shell_->transcript();
    for (size_t i = 0; i + 1 < t.size(); ++i)
      if (t[i].request && (t[i].id == MSG_RUN_TEST || t[i].id == MSG_CANCEL_TEST) && !t[i + 1].request)
        replies.push_back(t[i + 1]);
    return replies;
  }
  std::vector<int16_t> StepReplyIds() const {
    std::vector<int16_t> ids;
    for (const auto& e : StepReplies()) ids.push_back(e.id);
    return ids;
  }
  const ResultItem* Item(const std::string& id) const {
    for (const auto& item : shell_->results().items())
      if (item.id == id) return &item;
    return nullptr;
  }

  ScriptedPolicy policy_;
  std::unique_ptr<rt::ProgramContext> program_;
  std::unique_ptr<FileStrings> strings_;
  std::unique_ptr<Shell> shell_;
};

}  // namespace vt::testing_support
