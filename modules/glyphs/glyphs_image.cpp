// GLYPHS's image: the initialised data segment the loader lays out, and its catalogue.
#include "modules/glyphs/glyphs_image.h"

#include <cstdio>
#include <cstring>

#include "framework/data_image.h"
#include "framework/toc_catalog.h"
#include "modules/glyphs/glyphs.h"
#include "modules/glyphs/glyphs_data.h"

namespace vt::glyphs {
namespace {

using Image = DataImage<GlyphsData>;

constexpr uint16_t kUnitNr = 3;

GlyphsData MakeImage(const ImageFixups& f) {
  GlyphsData g{};
  g.Exported.Header = MakeHeaderBlock(f);
  g.Exported.NrOfTestsInGroup = kTests;
  for (int i = 0; i < kTests; ++i) {
    // "KORVA GLYPHS001" is 15 characters, so with its terminator an id fills 16 bytes, the stride
    // the address calculation below uses.
    std::snprintf(g.TestIds[i], sizeof g.TestIds[i], "KORVA GLYPHS%03d", i + 1);
    GlyphsToc& record = g.Exported.TOC[i];
    // Test i is named by text 4 + i of the module's language texts, so the first record points to
    // text 4 and the last to text 3 + kTests.
    record.Frame = TocFrame{Image::Self(f, offsetof(GlyphsData, TestIds) + 16 * size_t(i)), uint16_t(4 + i),
                            uint16_t(kLanguageModule)};
    record.Fixed2 = 2;
    record.SecondNr = kUnitNr;
    record.SecondModule = uint16_t(kLanguageModule);
  }
  g.FirstTime = 1;
  // ScreenFor takes its segments from these two: MonoBuffer for display word 5, ColorBuffer for
  // other values.
  g.MonoBuffer = 0xB000;
  g.ColorBuffer = 0xB800;
  return g;
}

// Each test runs one kernel for the kernel minimum.
uint32_t MinTicks(int) { return uint32_t(kKernelTicks); }

}  // namespace

const ModuleImage kGlyphsImage{ModuleImage::kAbi,  "GLYPHS", kLanguageModule, sizeof(GlyphsData),
                               ProcessMessage,     Image::LayOut<MakeImage>, TocCatalog<GlyphsData, MinTicks>};

}  // namespace vt::glyphs
