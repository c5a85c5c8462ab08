#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <cstring>
#include <string>

#include "framework/data_segment.h"
#include "modules/stream/disk7x_data.h"
#include "platform/machine.h"

namespace vt::stream {

// A virtual-clock machine with the module's data segment laid out and current.
class StreamFixture : public testing::Test {
 protected:
  void SetUp() override {
    MachineProfile profile;
    profile.virtual_clock = true;
    machine_ = Machine::Create(profile);
    const uint16_t paragraphs = uint16_t((sizeof(StreamData) + 15) / 16);
    segment_ = machine_->mcb().Allocate(paragraphs, machine_->psp()).value;
    ds_.emplace(segment_);
    const StreamData image = MakeImage(ImageFixups{segment_, uint16_t(segment_ - 1), FarProc{}});
    std::memcpy(static_cast<void*>(&data()), &image, sizeof image);
  }
  void TearDown() override {
    ds_.reset();
    machine_.reset();
  }

  StreamData& data() { return DataSegment<StreamData>::Get(); }
  MachineMemory& memory() { return machine_->memory(); }
  // A block of machine memory, as the shell lends one.
  FarPtr Block(uint32_t bytes) {
    const uint16_t seg = machine_->mcb().Allocate(uint16_t((bytes + 15) / 16), machine_->psp()).value;
    return FarPtr{0, seg};
  }
  std::string Text(FarPtr p, uint32_t length) {
    return std::string(reinterpret_cast<const char*>(memory().Span(p, length)), length);
  }

  std::unique_ptr<Machine> machine_;
  uint16_t segment_ = 0;
  std::optional<DataSegmentScope> ds_;
};

}  // namespace vt::stream
