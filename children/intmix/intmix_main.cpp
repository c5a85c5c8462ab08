// ALURN.EXE, ALUR64.EXE, ALUPN.EXE or ALUP64.EXE, as the build names it: the integer
// mix that ALUSET has the shell start. Argument 1 is the base-16 address of the block
// the score goes to.
#include <cstdio>
#include <exception>

#include "children/intmix/intmix_program.h"
#include "children/intmix/mix_variant.h"
#include "platform/runtime/program.h"

using namespace vt;
using namespace vt::intmix;

namespace {

#if defined(INTMIX_PROGRAM_ALURN)
constexpr MixVariant kVariant = MixVariant::kSmallReal;
const uint8_t* const kImage = k_small_real_image;
const size_t& kImageSize = k_small_real_image_size;
#elif defined(INTMIX_PROGRAM_ALUPN)
constexpr MixVariant kVariant = MixVariant::kSmallProtected;
const uint8_t* const kImage = k_small_protected_image;
const size_t& kImageSize = k_small_protected_image_size;
#elif defined(INTMIX_PROGRAM_ALUR64)
constexpr MixVariant kVariant = MixVariant::kLargeReal;
const uint8_t* const kImage = k_large_real_image;
const size_t& kImageSize = k_large_real_image_size;
#elif defined(INTMIX_PROGRAM_ALUP64)
constexpr MixVariant kVariant = MixVariant::kLargeProtected;
const uint8_t* const kImage = k_large_protected_image;
const size_t& kImageSize = k_large_protected_image_size;
#else
#error "the build names the program"
#endif

}  // namespace

int main(int argc, char** argv) {
  try {
    const MixImage image = MixImage::Embedded({kImage, kImageSize});
    rt::ProgramContext program(LoadedMix::DataBytes(image));
    IntmixProgram mix(program.machine(), kVariant, image, program.data_segment());
    return mix.Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", ProgramName(kVariant), e.what());
    return 3;
  }
}
