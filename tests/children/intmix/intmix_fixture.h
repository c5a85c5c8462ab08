#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "children/intmix/loaded_mix.h"
#include "children/intmix/mix_image.h"
#include "children/intmix/mix_variant.h"
#include "platform/extender/dos_extender.h"
#include "platform/machine.h"

namespace vt::intmix {

// A mix variant loaded into a data block of its own on a given machine.
class LoadedVariant {
 public:
  LoadedVariant(Machine& machine, MixVariant variant)
      : machine_(machine),
        image_(MixImage::Embedded(MixImageBytes(variant))),
        data_(machine.mcb().Allocate(uint16_t(LoadedMix::DataBytes(image_) / 16), machine.psp()).value) {
    if (IsProtected(variant)) extender_ = std::make_unique<DosExtender>(machine);
    mix_ = std::make_unique<LoadedMix>(machine, image_, data_, extender_.get());
  }
  ~LoadedVariant() {
    mix_.reset();
    extender_.reset();
    machine_.mcb().Free(data_);
  }
  const MixImage& image() const { return image_; }
  LoadedMix& mix() { return *mix_; }
  uint16_t data_segment() const { return data_; }
  // A word of the mix's data, by symbol plus offset.
  uint16_t DataWord(uint16_t symbol, uint16_t plus = 0) {
    return machine_.memory().Read<uint16_t>(uint32_t(data_) * 16 + image_.Require(symbol).offset + plus);
  }

 private:
  Machine& machine_;
  MixImage image_;
  uint16_t data_;
  std::unique_ptr<DosExtender> extender_;
  std::unique_ptr<LoadedMix> mix_;
};

inline std::unique_ptr<Machine> VirtualMachine(MachineProfile profile = {}) {
  profile.virtual_clock = true;
  return Machine::Create(profile);
}

inline void PrintTo(MixVariant v, std::ostream* os) { *os << ProgramName(v); }

inline std::string VariantName(const testing::TestParamInfo<MixVariant>& info) {
  switch (info.param) {
    case MixVariant::kSmallReal: return "ALURN";
    case MixVariant::kSmallProtected: return "ALUPN";
    case MixVariant::kLargeReal: return "ALUR64";
    case MixVariant::kLargeProtected: return "ALUP64";
  }
  return "";
}

}  // namespace vt::intmix
