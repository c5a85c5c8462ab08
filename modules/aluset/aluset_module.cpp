// What ALUSET.so exports, and ALUSET.EXE's main: the listing of its ten tests.
#include "modules/aluset/aluset_data.h"
#include "modules/aluset/aluset_image.h"
#include "strings/standalone_listing.h"

VT_EXPORT_MODULE_IMAGE(vt::aluset::kAlusetImage)

int ModuleMain() {
  using namespace vt::aluset;
  const AlusetData& g = Globals();
  uint32_t names[kTests];
  for (int i = 0; i < kTests; ++i) {
    const vt::TocFrame& record = g.Exported.TOC[i].Frame;
    names[i] = uint32_t(record.NameModule) << 16 | record.NameNr;
  }
  return vt::ListModuleTests(kLanguageModule, names);
}
