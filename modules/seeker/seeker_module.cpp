// What SEEKER.so exports, and SEEKER.EXE's main: the listing of its three tests.
#include "modules/seeker/seeker_data.h"
#include "modules/seeker/seeker_image.h"
#include "strings/standalone_listing.h"

VT_EXPORT_MODULE_IMAGE(vt::seeker::kSeekerImage)

int ModuleMain() {
  using namespace vt::seeker;
  const SeekerData& g = Globals();
  uint32_t names[kTests];
  for (int i = 0; i < kTests; ++i) {
    const vt::TocFrame& record = g.Exported.TOC[i].Frame;
    names[i] = vt::StringId(record.NameModule, record.NameNr);
  }
  return vt::ListModuleTests(kLanguageModule, names);
}
