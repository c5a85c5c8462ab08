#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/standalone.h"
#include "modules/seeker/seeker_data.h"
#include "modules/seeker/seeker_image.h"
#include "platform/machine.h"
#include "platform/runtime/program.h"
#include "strings/shell_string_objects.h"

namespace vt::seeker {

// A virtual-clock machine with SEEKER's image laid out as its data segment, current,
// its language strings (module 7) in place, the position table, a read buffer and a
// critical-error record lent.
class SeekerFixture : public testing::Test {
 protected:
  void TearDown() override {
    strings_.reset();
    program_.reset();
  }

  void Start(const std::function<void(MachineProfile&)>& adjust = {}) {
    strings_.reset();
    program_.reset();
    MachineProfile profile;
    profile.virtual_clock = true;
    if (adjust) adjust(profile);
    program_ = std::make_unique<rt::ProgramContext>(sizeof(SeekerData), Machine::Create(profile));
    const FarProc entry = machine().code().FarOf<MsgSendFn>(kSeekerImage.entry);
    LayOutImage(kSeekerImage, ImageFixups{program_->data_segment(), program_->code_segment(), entry});
    strings_ = std::make_unique<ShellStringObjects>();
    ASSERT_TRUE(strings_->Open((Machine::ProgramDirectory() + "/VOXSTR.LNG").c_str()));
    ASSERT_TRUE(strings_->LoadTestModule(kLanguageModule));
    g().ils = IlsGlobals{strings_->VantorObject(), strings_->TestObject(), 1};
    g().RandBuffer = Block(kOperations * 2);
    g().ReadBuffer = Block(kSectorBytes);
    g().CRITERR = Block(16);
    g().Params = SeekerParams{'C', 1, 1};
  }

  FarPtr Block(uint16_t bytes) {
    return FarPtr{0, machine().mcb().Allocate(uint16_t((bytes + 15) / 16), machine().psp()).value};
  }
  Machine& machine() { return program_->machine(); }
  SeekerData& g() { return Globals(); }
  uint16_t Entry(int i) { return machine().memory().Read<uint16_t>(g().RandBuffer + 2 * i); }
  std::vector<uint16_t> Table() {
    std::vector<uint16_t> t;
    for (int i = 0; i < kOperations; ++i) t.push_back(Entry(i));
    return t;
  }
  CritErrRec& CritErr() { return machine().memory().at<CritErrRec>(g().CRITERR); }
  std::string MsgTemp() { return g().MsgTemp; }

  std::unique_ptr<rt::ProgramContext> program_;
  std::unique_ptr<ShellStringObjects> strings_;
};

}  // namespace vt::seeker
