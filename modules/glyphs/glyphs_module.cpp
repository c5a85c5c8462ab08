// What GLYPHS.so exports, and GLYPHS.EXE's main: the listing of its five tests.
#include "modules/glyphs/glyphs_data.h"
#include "modules/glyphs/glyphs_image.h"
#include "strings/standalone_listing.h"

VT_EXPORT_MODULE_IMAGE(vt::glyphs::kGlyphsImage)

int ModuleMain() {
  using namespace vt::glyphs;
  const GlyphsData& g = Globals();
  uint32_t names[kTests];
  for (int i = 0; i < kTests; ++i) {
    const vt::TocFrame& record = g.Exported.TOC[i].Frame;
    names[i] = uint32_t(record.NameModule) << 16 | record.NameNr;
  }
  return vt::ListModuleTests(kLanguageModule, names);
}
