#pragma once
#include <cstdint>
#include <span>

namespace vt::intmix {

// The four programs: small or large mix, real or 16-bit protected mode.
enum class MixVariant : uint8_t { kSmallReal, kSmallProtected, kLargeReal, kLargeProtected };

constexpr bool IsLarge(MixVariant v) { return v == MixVariant::kLargeReal || v == MixVariant::kLargeProtected; }
constexpr bool IsProtected(MixVariant v) {
  return v == MixVariant::kSmallProtected || v == MixVariant::kLargeProtected;
}
// "ALURN.EXE", "ALUPN.EXE", "ALUR64.EXE", "ALUP64.EXE".
constexpr const char* ProgramName(MixVariant v) {
  switch (v) {
    case MixVariant::kSmallReal: return "ALURN.EXE";
    case MixVariant::kSmallProtected: return "ALUPN.EXE";
    case MixVariant::kLargeReal: return "ALUR64.EXE";
    case MixVariant::kLargeProtected: return "ALUP64.EXE";
  }
  return "";
}

// The assembled mix of every variant (a program names its own image directly).
std::span<const uint8_t> MixImageBytes(MixVariant v);

extern const uint8_t k_small_real_image[];
extern const size_t k_small_real_image_size;
extern const uint8_t k_small_protected_image[];
extern const size_t k_small_protected_image_size;
extern const uint8_t k_large_real_image[];
extern const size_t k_large_real_image_size;
extern const uint8_t k_large_protected_image[];
extern const size_t k_large_protected_image_size;

}  // namespace vt::intmix
