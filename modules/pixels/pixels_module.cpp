// What PIXELS.so exports, and PIXELS.EXE's main: the listing of its nine tests.
#include "modules/pixels/pixels_data.h"
#include "modules/pixels/pixels_image.h"
#include "strings/standalone_listing.h"

VT_EXPORT_MODULE_IMAGE(vt::pixels::kPixelsImage)

int ModuleMain() {
  using namespace vt::pixels;
  const PixelsData& g = Globals();
  uint32_t names[kTests];
  for (int i = 0; i < kTests; ++i) {
    const vt::TocFrame& record = g.Exported.TOC[i].Frame;
    names[i] = uint32_t(record.NameModule) << 16 | record.NameNr;
  }
  return vt::ListModuleTests(kLanguageModule, names);
}
