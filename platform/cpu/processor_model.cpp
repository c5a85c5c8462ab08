#include "platform/cpu/processor_model.h"

namespace vt {

std::optional<ProcessorModel> ProcessorModel::FromName(const std::string& name) {
  static const char* const kNames[] = {"8086", "8088", "V30", "V20", "80186", "80188", "80286", "80386", "80486"};
  for (unsigned i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
    if (name == kNames[i]) return ProcessorModel(Kind(i));
  return std::nullopt;
}

uint16_t ProcessorModel::FlagsAfterPopf(uint16_t value) const {
  constexpr uint16_t kDefined = 0x0FD5;  // CF PF AF ZF SF TF IF DF OF
  const uint16_t flags = uint16_t((value & kDefined) | 0x0002);
  if (kind_ < k80286) return uint16_t(flags | 0xF000);
  if (kind_ == k80286) return flags;  // IOPL and NT stay clear in real mode
  return uint16_t(flags | (value & 0x7000));
}

uint32_t ProcessorModel::EflagsAfterPopfd(uint32_t value) const {
  constexpr uint32_t kAlignmentCheck = 0x40000;
  return kind_ >= k80486 ? value : value & ~kAlignmentCheck;
}

uint16_t ProcessorModel::ShiftLeft(uint16_t value, uint8_t count) const {
  if (masks_shift_count()) count &= 0x1F;
  return count >= 16 ? 0 : uint16_t(value << count);
}

uint16_t ProcessorModel::CxAfterInterruptedRepLods(uint16_t count, uint16_t done) const {
  const bool loses_repeat = kind_ == k8086 || kind_ == k8088;
  return loses_repeat ? uint16_t(count - done) : 0;
}

unsigned ProcessorModel::PrefetchQueueBytes() const {
  switch (kind_) {
    case k8088:
    case kV20:
    case k80188: return 4;  // 8-bit bus
    case k80386: return 16;
    case k80486: return 32;
    default: return 6;  // 8086, V30, 80186, 80286
  }
}

}  // namespace vt
