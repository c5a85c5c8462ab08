// PIXELS's image: the initialised data segment the loader lays out, and its catalogue.
#include <cstdio>
#include <cstring>

#include "framework/data_image.h"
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

uint16_t Catalog(const uint8_t* data, CatalogEntry* out, uint16_t max) {
  const auto& g = *reinterpret_cast<const PixelsData*>(data);
  uint16_t n = 0;
  for (int i = 0; i < g.Exported.NrOfTestsInGroup && i < kTests && n < max; ++i, ++n) {
    const PixelsToc& record = g.Exported.TOC[i];
    std::memcpy(out[n].id, g.TestIds[i], sizeof out[n].id);
    out[n].name_string = uint32_t(record.Frame.NameModule) << 16 | record.Frame.NameNr;
    out[n].unit_string = uint32_t(record.SecondModule) << 16 | record.SecondNr;
    out[n].is_test = true;
  }
  return n;
}

}  // namespace

const ModuleImage kPixelsImage{ModuleImage::kAbi, "PIXELS", kLanguageModule, sizeof(PixelsData),
                               ProcessMessage,    Image::LayOut<MakeImage>, Catalog};

}  // namespace vt::pixels
