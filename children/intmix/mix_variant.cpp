#include "children/intmix/mix_variant.h"

namespace vt::intmix {

std::span<const uint8_t> MixImageBytes(MixVariant v) {
  switch (v) {
    case MixVariant::kSmallReal: return {k_small_real_image, k_small_real_image_size};
    case MixVariant::kSmallProtected: return {k_small_protected_image, k_small_protected_image_size};
    case MixVariant::kLargeReal: return {k_large_real_image, k_large_real_image_size};
    case MixVariant::kLargeProtected: return {k_large_protected_image, k_large_protected_image_size};
  }
  return {};
}

}  // namespace vt::intmix
