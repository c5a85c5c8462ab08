#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/drive_map.h"
#include "platform/runtime/program.h"
#include "shell/language_strings.h"
#include "shell/shell.h"
#include "tests/shell/shell_replies.h"

namespace vt::stream {

// STREAM loaded by the real shell on a virtual machine with drives C: and D:. Every
// BIOS time read moves the clock on by 364 ticks, so every timing is one pass with
// E = 2000 and gives 5 x K: 485, 1250, 5000 and 10000 for the four record lengths.
class StreamShellTest : public testing::Test {
 protected:
  static constexpr uint32_t kRates[4] = {485, 1250, 5000, 10000};

  void Start() {
    MachineProfile p;
    p.virtual_clock = true;
    p.start_time = "10:00:00";
    p.drives = {DriveSpec{'C', ""}, DriveSpec{'D', ""}};
    program_ = std::make_unique<rt::ProgramContext>(sizeof(ShellData), Machine::Create(p));
    program_->machine().SetVirtualStepPerRead(uint64_t(364) * MachineClock::kCountsPerTick);
    strings_ = std::make_unique<LanguageStrings>();
    ASSERT_TRUE(strings_->Open(Machine::ProgramDirectory() + "/VOXSTR.LNG"));
    shell_ = std::make_unique<Shell>(*program_, policy_, strings_.get(), nullptr);
    std::string error;
    ASSERT_TRUE(shell_->LoadModule(LoadedModule::PathFor(Machine::ProgramDirectory(), "STREAM"), &error))
        << error;
  }
  void TearDown() override {
    shell_.reset();
    strings_.reset();
    program_.reset();
  }

  Machine& machine() { return program_->machine(); }
  std::string Dir(char letter) { return *machine().drives().Directory(letter); }
  bool ScratchFileOn(char letter) { return std::filesystem::exists(Dir(letter) + "/STREAM.TST"); }
  std::vector<ShellEvent> StepReplies() const { return vt::StepReplies(*shell_); }
  std::vector<int16_t> StepReplyIds() const { return vt::StepReplyIds(*shell_); }
  const ResultItem* Item(const std::string& id) const { return FindItem(*shell_, id); }
  // Bytes of one cluster of drive C: as DOS reports it.
  uint32_t ClusterBytes() {
    Regs r;
    r.ax = 0x3600;
    r.set_dl(3);
    machine().Int(0x21, r);
    return uint32_t(r.ax) * r.cx;
  }

  ScriptedPolicy policy_;
  std::unique_ptr<rt::ProgramContext> program_;
  std::unique_ptr<LanguageStrings> strings_;
  std::unique_ptr<Shell> shell_;
};

}  // namespace vt::stream
