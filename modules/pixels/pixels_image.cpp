// PIXELS's image: the initialised data segment the loader lays out, and its catalogue.
#include <cstdio>
#include <cstring>

#include "framework/data_image.h"
#include "framework/toc_catalog.h"
#include "modules/pixels/pixels_data.h"
#include "modules/pixels/pixels_image.h"
#include "modules/pixels/vid.h"

namespace vt::pixels {
namespace {

using Image = DataImage<PixelsData>;

constexpr uint16_t kUnit = 3;
constexpr uint16_t kFirstName = 4;

PixelsData MakeImage(const ImageFixups& f) {
  PixelsData g{};
  g.Exported.Header = MakeHeaderBlock(f);
  g.Exported.NrOfTestsInGroup = kTests;
  for (int i = 0; i < kTests; ++i) {
    std::snprintf(g.TestIds[i], sizeof g.TestIds[i], "KORVA PIXELS%03d", i + 1);
    PixelsToc& record = g.Exported.TOC[i];
    record.Frame = TocFrame{Image::Self(f, offsetof(PixelsData, TestIds) + 16 * size_t(i)),
                            uint16_t(kFirstName + i), uint16_t(kLanguageModule)};
    record.Kind = 2;
    record.SecondNr = kUnit;
    record.SecondModule = uint16_t(kLanguageModule);
  }
  g.FirstTime = 1;
  return g;
}

// Each test runs one kernel for the kernel minimum.
uint32_t MinTicks(int) { return uint32_t(kKernelTicks); }

}  // namespace

const ModuleImage kPixelsImage{ModuleImage::kAbi, "PIXELS", kLanguageModule, sizeof(PixelsData),
                               ProcessMessage,    Image::LayOut<MakeImage>, TocCatalog<PixelsData, MinTicks>};

}  // namespace vt::pixels
